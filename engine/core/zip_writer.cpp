/*
 * Packs in-memory entries into a deflated ZIP file through libzip, which saves the file in
 * zip_close(); a failure on the way discards the handle and returns a short reason.
 */
#include "engine/core/zip_writer.hpp"

#include <zip.h>

namespace velkstra {

std::string write_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return "cant_open";
    for (const ZipEntry& entry : entries) {
        // libzip reads the buffer at zip_close: the entries outlive the archive handle.
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        if (!source) {
            zip_discard(archive);
            return "cant_write";
        }
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // A failed add leaves the source with the caller; after a successful one the archive
            // frees it.
            zip_source_free(source);
            zip_discard(archive);
            return "cant_write";
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(archive) != 0) {
        // The handle outlives a failed close.
        zip_discard(archive);
        return "cant_close";
    }
    return "";
}

}  // namespace velkstra

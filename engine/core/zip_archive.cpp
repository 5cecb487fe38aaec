/*
 * Writes in-memory entries to a ZIP file and reads them back into the same form, through libzip.
 * An entry that fails ends the whole call in either direction, so a caller never gets part of a
 * list. While writing, libzip collects the changes and produces the file in zip_close(); the early
 * exits call zip_discard() to drop them.
 */
#include "engine/core/zip_archive.hpp"

#include <sys/stat.h>
#include <zip.h>

#include <system_error>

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
        // The archive owns the source only once the add has succeeded; after a failure it is still
        // ours to free.
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return "cant_write";
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
        // Without this libzip gives every entry 0666: world-writable once unzipped.
        const zip_uint32_t attributes = static_cast<zip_uint32_t>(S_IFREG | (entry.mode & 07777)) << 16;
        // The Unix mode sits in the upper 16 bits: a regular file with 0600 is 0x8180, so the
        // attributes are 0x81800000.
        if (zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, attributes) != 0) {
            zip_discard(archive);
            return "cant_write";
        }
    }
    // A failed zip_close() leaves the handle open, so it still has to be discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return "cant_close";
    }
    // libzip creates a new archive with the umask's mode.
    std::error_code error_code;
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, error_code);
    if (error_code) return "cant_close";
    return "";
}

std::optional<std::vector<ZipEntry>> read_zip(const std::filesystem::path& path, std::size_t max_entry_bytes) {
    int error = 0;
    zip_t* archive = zip_open(path.string().c_str(), ZIP_RDONLY, &error);
    if (!archive) return std::nullopt;
    std::vector<ZipEntry> out;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // The size is checked before the buffer is allocated, so an entry that states no size or
        // too large a one costs no memory.
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
            stat.size > max_entry_bytes) {
            zip_discard(archive);
            return std::nullopt;
        }
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (!file) {
            zip_discard(archive);
            return std::nullopt;
        }
        ZipEntry entry;
        // The name in stat belongs to the archive, so it is copied before the handle goes.
        entry.name = stat.name ? stat.name : "";
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        const bool unix_mode = zip_file_get_external_attributes(archive, static_cast<zip_uint64_t>(i), 0, &system, &attributes) == 0 &&
                               system == ZIP_OPSYS_UNIX;
        // Other systems lay these bits out differently, so their entries get 0. The mask drops the
        // file type: 0x81800000 gives 0600.
        entry.mode = unix_mode ? (attributes >> 16) & 07777 : 0;
        entry.bytes.resize(static_cast<std::size_t>(stat.size));
        const zip_int64_t got = zip_fread(file, entry.bytes.data(), stat.size);
        zip_fclose(file);
        // After a short read the tail of the buffer would still be the zeros from resize(), so it
        // counts as a failure.
        if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size) {
            zip_discard(archive);
            return std::nullopt;
        }
        out.push_back(std::move(entry));
    }
    zip_discard(archive);
    return out;
}

}  // namespace velkstra

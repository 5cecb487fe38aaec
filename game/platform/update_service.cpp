/*
 * Moves one status string through checks, verification and downloads, publishing each step with
 * `set_state`. `check` opens a new generation and sends a request; `process` polls the queue,
 * which leads to `answered`, and a verified newer body then becomes the shown record, the held
 * requirement, the cache file and the native updater's input. Downloads follow a second state, the
 * updater's own, which `poll_native` copies into `native_state_` and on which the button actions
 * branch. `start` has to run first, since it creates the queue and takes over the updater pointer.
 * The age gate can interrupt at any point, so the steps ask it again instead of relying on an
 * earlier answer.
 */
#include "game/platform/update_service.hpp"

#include <cctype>
#include <cstdio>

#include "engine/core/clock.hpp"
#include "engine/core/files.hpp"
#include "engine/core/utf8.hpp"
#include "engine/crypto/crypto.hpp"
#include "engine/os/url_opener.hpp"
#include "game/core/settings_writer.hpp"
#include "game/services/age_access.hpp"
#include "game/services/mobile_policy.hpp"
#include "game/services/online_requirement.hpp"
#include "game/services/update_channel.hpp"

namespace velkstra::game {
namespace {

constexpr const char* CHECKING_TEXT = "Recherche de mise à jour…";
constexpr const char* RETRY_TEXT = "Connexion interrompue ou service occupé. Nouvelle tentative automatique…";
constexpr const char* CURRENT_TEXT = "Tu disposes de la dernière version proposée.";
constexpr const char* UNVERIFIED_TEXT = "La mise à jour n’a pas pu être vérifiée. Réessaie plus tard.";
constexpr const char* NO_SERVICE_TEXT = "Le service de mise à jour est indisponible.";
constexpr const char* SLOW_TEXT =
    "Le service de mise à jour met trop de temps à répondre. Réessaie dans un instant. Tu peux continuer à jouer.";
constexpr const char* TLS_TEXT =
    "La connexion sécurisée au service de mise à jour a échoué. Réessaie sur un autre réseau. Tu peux continuer à "
    "jouer.";
constexpr const char* CONNECT_TEXT =
    "Connexion au service de mise à jour impossible. Vérifie ta connexion Internet, puis réessaie. Tu peux continuer "
    "à jouer.";
constexpr const char* TOO_MANY_TEXT =
    "Trop de recherches de mise à jour. Attends un moment avant de réessayer. Tu peux continuer à jouer.";
constexpr const char* UNAVAILABLE_TEXT =
    "Le service de mise à jour est temporairement indisponible. Réessaie plus tard. Tu peux continuer à jouer.";
constexpr const char* OPEN_FAILED_TEXT = "Impossible d’ouvrir le téléchargement. Réessaie plus tard.";

bool direct() { return mobile_policy::allows_direct_updates(); }
bool updates_allowed() { return age_access::allows("updates"); }

// A missing or non-integer code counts as 0. Verified codes start at 1, so an empty held release
// loses to any verified one when the two are compared.
std::int64_t code_of(const Record& release) {
    if (!release.is_object() || !release.contains("version_code")) return 0;
    return records::as_integer(release["version_code"]).value_or(0);
}

// Both bounds are inclusive, and an absent key fails like a value out of range.
bool whole_in(const Record& r, const char* key, std::int64_t lo, std::int64_t hi) {
    if (!r.contains(key)) return false;
    const auto v = records::as_integer(r[key]);
    return v && *v >= lo && *v <= hi;
}

bool text_equal(const Record& r, const char* key, std::string_view expected) {
    return r.contains(key) && r[key].is_string() && r[key].get<std::string>() == expected;
}

// The bounds apply to `utf8::length`, not to bytes, and invalid UTF-8 is refused before it is
// measured.
bool text_within(const Record& r, const char* key, std::size_t min_chars, std::size_t max_chars) {
    if (!r.contains(key) || !r[key].is_string()) return false;
    const std::string& s = r[key].get_ref<const std::string&>();
    if (!utf8::valid(s)) return false;
    const std::size_t n = utf8::length(s);
    return n >= min_chars && n <= max_chars;
}

// Upper and lower case digits both pass. The cast matters because `isxdigit` is undefined for a
// negative `char`.
bool hex64(const Record& r, const char* key) {
    if (!r.contains(key) || !r[key].is_string()) return false;
    const std::string& s = r[key].get_ref<const std::string&>();
    if (s.size() != 64) return false;
    for (const char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Without a '?' `find` gives npos and the whole URL is kept. "/a.apk?x=1" is cut to "/a.apk" and
// passes, "/a?f=.apk" is cut to "/a" and fails; the comparison is case-sensitive, so ".APK" fails
// too.
bool ends_with_apk(std::string_view url) {
    const std::string_view before_query = url.substr(0, url.find('?'));
    return before_query.size() >= 4 && before_query.substr(before_query.size() - 4) == ".apk";
}

// Without the cast, bytes from 0x80 up would be negative where `char` is signed and would count as
// control characters.
bool space_or_control(char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }

// Sizes are in decimal megabytes: 52428800 bytes shows as "52.4 Mo".
std::string version_line(const Record& release) {
    char size[32];
    std::snprintf(size, sizeof size, "%.1f", static_cast<double>(records::get_int(release, "apk_size_bytes")) / 1e6);
    return "Version " + records::get_text(release, "version_name") + " disponible · " + size + " Mo\n" +
           records::get_text(release, "notes");
}

bool one_of(std::string_view value, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (value == n) return true;
    return false;
}

}  // namespace

UpdateService::UpdateService() : UpdateService(Options{}) {}

UpdateService::UpdateService(Options options) : options_(std::move(options)) {
    if (!options_.transport) options_.transport = net::curl_transport();
    if (!options_.open_url) options_.open_url = url_opener::open;
}

UpdateService::~UpdateService() {
    // The observer's lambda holds `this`, so it has to be removed before the object goes. A
    // negative id means `start` never registered one.
    if (observer_ >= 0) age_access::remove_observer(observer_);
    if (native_ && direct()) native_->cancel();
    retry_at_ms_ = 0;
    queue_.reset();  // drops the request; its answer is never delivered
}

void UpdateService::start() {
    // Registered before the store test below, so a store build also follows changes of the age
    // gate. The id test keeps a repeated call from registering twice.
    if (observer_ < 0) observer_ = age_access::add_observer([this] { age_access_changed(); });
    if (!direct()) {
        // `process` returns at once when this is set; neither the queue nor `native_` is set up on
        // this path.
        inert_ = true;
        set_state("external_store", mobile_policy::update_message());
        return;
    }
    // Taken from the options here and not in the constructor, so `has_native` is false before
    // `start` and in store builds.
    native_ = options_.native;
    queue_ = std::make_unique<net::HttpQueue>(options_.transport);
    if (!update_channel::ENABLED) {
        set_state("disabled", "");
        return;
    }
    restore_cache();
}

// Both strings are in place before the signal goes out, so a listener reads a matching pair. It is
// emitted even when neither changed.
void UpdateService::set_state(std::string status, std::string detail) {
    status_ = std::move(status);
    detail_ = std::move(detail);
    state_changed.emit();
}

// A held requirement keeps the offer alive while the status is "checking" or "error", so a failed
// check neither blocks the download nor stops the updater's polling.
bool UpdateService::offered() const { return status_ == "available" || !online_requirement::release().empty(); }

void UpdateService::restore_cache() {
    const auto read = files::read_file(files::user_path(online_requirement::cache_path()), MAX_ENVELOPE_BYTES);
    if (!read.ok()) return;
    // The code of the running build is compared afresh, so a cached manifest expires by itself
    // once installed: cached 120 on build 120 is verified but not newer, and is ignored.
    const Verified v = validate_envelope(read.bytes, update_channel::CURRENT_VERSION_CODE,
                                         update_channel::settings().manifest_url);
    // Only a lower code than the held one is turned away. An equal code passes, which fills
    // `available_` and `signed_release_` again for a release already held.
    if (!v.ok || !v.newer || code_of(v.release) < code_of(online_requirement::release())) return;
    available_ = v.release;
    signed_release_ = read.bytes;
    online_requirement::offer(v.release);
    set_state("available", online_requirement::notice());
    prepare_native(false);
}

void UpdateService::check() {
    if (!updates_allowed()) {
        set_state("restricted", age_access::notice());
        return;
    }
    if (!direct()) {
        set_state("external_store", mobile_policy::update_message());
        return;
    }
    if (!update_channel::ENABLED) {
        set_state("disabled", "");
        return;
    }
    // Refreshes the updater's state first, so that the test below does not judge by an old one.
    poll_native();
    // A check must not disturb one under way or an updater at work. The three install states are
    // tested by name as well, whatever `busy` reports.
    if (status_ == "checking" || native_busy() || one_of(native_state_, {"staging", "installing", "confirm"})) return;
    // With a release still held, its record and signed body stay, so it can be downloaded while
    // this check runs or after it fails.
    if (online_requirement::release().empty()) {
        available_ = Record::object();
        signed_release_.clear();
    }
    native_state_.clear();
    native_message_.clear();
    // Forgetting the last raw text makes the next `poll_native` parse and publish again even if
    // the updater's answer is unchanged; otherwise the state cleared just above would stay empty.
    last_raw_state_.clear();
    polled_once_ = false;
    attempts_ = 0;
    ++generation_;
    // An unusable manifest address ends the check here, before any request is counted or sent.
    if (https_origin(update_channel::settings().manifest_url).empty()) {
        set_state("error", NO_SERVICE_TEXT);
        return;
    }
    set_state("checking", CHECKING_TEXT);
    attempt();
}

void UpdateService::attempt() {
    if (!updates_allowed() || !direct() || !queue_) return;
    // Counts requests sent, not failures: 1 for the first and 2 for the retry, which is what the
    // comparisons with `MAX_ATTEMPTS` rely on.
    ++attempts_;
    const auto& settings = update_channel::settings();
    net::HttpRequest request;
    request.url = settings.manifest_url;
    request.headers = {{"Accept", "application/json"}, {"Cache-Control", "no-cache"}};
    request.timeout_s = REQUEST_TIMEOUT_SECONDS;
    request.max_body_bytes = MAX_ENVELOPE_BYTES;
    request.ca_file = settings.ca_file;
    request.pinned_public_key = settings.tls_pin;
    // Copied into the callback so that the answer carries the number of the check that asked for
    // it, even if `generation_` has moved on by then.
    const std::uint64_t generation = generation_;
    queue_->start(std::move(request), [this, generation](Result<net::HttpResponse> reply) { answered(generation, reply); });
}

// The status stays "checking" during the wait: that makes `check` refuse to start a second one,
// and `process` requires it before sending again. The deadline is on the monotonic clock, so
// changing the system time does not move it.
void UpdateService::retry() {
    set_state("checking", RETRY_TEXT);
    retry_at_ms_ = clock::monotonic_msec() + static_cast<std::uint64_t>(RETRY_DELAY_SECONDS * 1000.0);
}

void UpdateService::answered(std::uint64_t generation, const Result<net::HttpResponse>& reply) {
    // The gate, the build and the status may all have changed while the request was out, so they
    // are tested again before the answer can change anything.
    if (generation != generation_ || !updates_allowed() || !direct() || status_ != "checking") return;
    // 0 stands for no HTTP answer at all, so the status tests below cannot match a transport
    // failure.
    const int http = reply.ok() ? reply.value().status : 0;
    if (!reply.ok() || http != 200) {
        const std::string& reason = reply.reason();
        // 429 is left out on purpose of the list: it goes straight to its own message without a
        // second request. With 503 twice, the first answer finds 1 < 2 and retries, the second
        // finds 2 < 2 false and ends in "error".
        const bool transient =
            reply.ok() ? one_of(std::to_string(http), {"408", "500", "502", "503", "504"}) : one_of(reason, {"connect", "timeout"});
        if (transient && attempts_ < MAX_ATTEMPTS) {
            retry();
            return;
        }
        const char* text = UNAVAILABLE_TEXT;
        // Order matters: timeouts and TLS failures are also failed replies, so they have to be
        // picked out before the general connection text. A status with no text of its own, such as
        // 404, keeps the default.
        if (reason == "timeout" || http == 408 || http == 504) text = SLOW_TEXT;
        else if (reason == "tls") text = TLS_TEXT;
        else if (!reply.ok()) text = CONNECT_TEXT;
        else if (http == 429) text = TOO_MANY_TEXT;
        set_state("error", text);
        return;
    }
    const std::string& body = reply.value().body;
    const Verified v =
        validate_envelope(body, update_channel::CURRENT_VERSION_CODE, update_channel::settings().manifest_url);
    if (!v.ok) {
        set_state("error", UNVERIFIED_TEXT);
        return;
    }
    const Record& held = online_requirement::release();
    // A manifest that is not newer than this build does not withdraw a release already held; the
    // held one is shown again.
    if (!v.newer) {
        if (!held.empty()) set_state("available", online_requirement::notice());
        else set_state("current", CURRENT_TEXT);
        return;
    }
    // Keeps the offer from going backwards: on build 115 with 120 held, a manifest for 118 is
    // newer than the build but is dropped. An equal code goes on and replaces the stored body.
    if (code_of(v.release) < code_of(held)) {
        set_state("available", online_requirement::notice());
        return;
    }
    // The record and the signed body must change together: the page and the browser path read the
    // first, the updater receives the second. Both are set before `set_state`, whose listeners may
    // read them, and before `prepare_native`, which passes the body on.
    available_ = v.release;
    signed_release_ = body;
    online_requirement::offer(v.release);
    profiles::save_text(body, online_requirement::cache_path());  // a failed write is silent
    set_state("available", version_line(v.release));
    prepare_native(false);
}

void UpdateService::process(double delta) {
    if (inert_) return;
    // Polled first, so an answer is handled before the retry timer and the updater are looked at
    // in the same call.
    if (queue_) queue_->poll();
    if (retry_at_ms_ != 0 && clock::monotonic_msec() >= retry_at_ms_) {
        // Cleared before the attempt, since 0 means no retry is waiting and a set deadline would
        // fire again on the next call.
        retry_at_ms_ = 0;
        if (status_ == "checking" && attempts_ < MAX_ATTEMPTS) attempt();
    }
    if (check_due_) {
        check_due_ = false;
        check();
    }
    if (direct() && native_ && offered()) {
        // Polls the updater about five times a second. The total restarts at zero, so a long frame
        // of 1.0 s causes one poll and not five; a negative delta counts as nothing.
        poll_time_ += std::max(0.0, delta);
        if (poll_time_ >= 0.2) {
            poll_time_ = 0.0;
            poll_native();
            continue_download();
        }
    }
}

void UpdateService::age_access_changed() {
    // A store build has no request or updater to stop, so only the displayed status switches
    // between the two values.
    if (inert_) {
        if (!updates_allowed()) set_state("restricted", age_access::notice());
        else if (status_ == "restricted") set_state("external_store", mobile_policy::update_message());
        return;
    }
    if (!updates_allowed()) {
        retry_at_ms_ = 0;
        // The generation moves before the queue is cancelled, so an answer that still gets through
        // is dropped by `answered`.
        ++generation_;
        if (queue_) queue_->cancel_all();
        cancel_download();
        // A held requirement outlives the restriction, and its record and signed body are kept
        // with it.
        if (online_requirement::release().empty()) {
            available_ = Record::object();
            signed_release_.clear();
        }
        set_state("restricted", age_access::notice());
    } else if (status_ == "restricted") {
        // Shows a cached offer at once, without waiting for the network. If the cache yields
        // nothing, the status is still "restricted" when the deferred check begins.
        restore_cache();
        check_due_ = true;  // after the publication, never inside it
    }
}

void UpdateService::cancel_download() {
    // The wish is dropped before the updater is told to cancel, so `continue_download` cannot
    // start the download again at a later poll.
    download_requested_ = false;
    if (direct() && native_) native_->cancel();
}

bool UpdateService::native_busy() const { return direct() && native_ && native_->busy(); }

void UpdateService::poll_native() {
    if (!native_) return;
    const std::string raw = native_->state();
    const bool busy = native_->busy();
    // Unchanged answers stop here, which avoids parsing and a signal at each poll. `busy` is
    // compared separately because the text need not change with it; `polled_once_` lets the first
    // answer through even if it is empty.
    if (polled_once_ && raw == last_raw_state_ && busy == last_busy_) return;
    polled_once_ = true;
    // Remembered before parsing, so a malformed text is tried once and not at each poll. The
    // previously parsed fields then stay as they were.
    last_raw_state_ = raw;
    last_busy_ = busy;
    const auto parsed = records::parse_json(raw, MAX_ENVELOPE_BYTES);
    if (!parsed || !parsed->is_object()) return;
    native_state_ = records::get_text(*parsed, "state");
    native_message_ = records::get_text(*parsed, "message");
    native_done_ = records::get_int(*parsed, "done");
    native_total_ = records::get_int(*parsed, "total");
    state_changed.emit();
}

void UpdateService::prepare_native(bool force) {
    if (!native_ || !updates_allowed()) return;
    // Skips a release the updater was already given, as when a check returns the same body again.
    // `open_download` passes `force` to have it prepared anew after a pause or an error.
    if (!force && signed_release_ == prepared_release_) return;
    prepared_release_ = signed_release_;
    native_->prepare(signed_release_);
    poll_native();
}

// Completes a press of the download button that `open_download` had to defer while the updater
// prepared. The wish stays set while the updater is busy or in a state not named below, such as
// "planning", and is looked at again on the next poll.
void UpdateService::continue_download() {
    if (!download_requested_ || native_busy()) return;
    if (!updates_allowed() || !direct()) {
        download_requested_ = false;
        return;
    }
    if (native_state_ == "delta") {
        download_requested_ = false;
        native_->download();
        poll_native();
    } else if (native_state_ == "full") {
        download_requested_ = false;
        const std::string url = download_url(records::get_text(available_, "apk_url"));
        // The status stays "available" with an error text, not "error", so that the offer can be
        // tried again.
        if (url.empty() || !options_.open_url || !options_.open_url(url)) set_state("available", OPEN_FAILED_TEXT);
    } else if (one_of(native_state_, {"error", "space", "paused", "ready", "confirm", "current", "installed"})) {
        download_requested_ = false;
    }
}

Status UpdateService::open_download() {
    if (!updates_allowed()) return Status::Unauthorized;
    if (!direct() || !offered() || available_.empty()) return Status::Unavailable;
    if (native_busy()) return Status::Busy;
    if (!native_) return open_full_download();
    // The branches below act on the updater's state, so it is read now and may be newer than the
    // last timed poll.
    poll_native();
    if (one_of(native_state_, {"ready", "confirm"})) {
        native_->install();
        return Status::Ok;
    }
    if (native_state_ == "delta") {
        native_->download();
        poll_native();
        return Status::Ok;
    }
    // Nothing is downloaded yet: the updater prepares first, and `continue_download` goes on once
    // it has settled on "delta" or "full". `Ok` therefore means the wish was accepted. The empty
    // state is what `check` leaves behind.
    if (one_of(native_state_, {"paused", "error", "space", "idle", ""})) {
        download_requested_ = true;
        prepare_native(true);
        return Status::Ok;
    }
    if (one_of(native_state_,
               {"planning", "downloading", "reconstructing", "staging", "installing", "installed", "current"}))
        return Status::Busy;
    // Reached by "full" and by states not listed above: the complete package goes through the
    // browser.
    return open_full_download();
}

Status UpdateService::open_full_download() {
    if (!updates_allowed()) return Status::Unauthorized;
    if (!direct() || !offered() || available_.empty() || native_busy()) return Status::Unavailable;
    const std::string url = download_url(records::get_text(available_, "apk_url"));
    // `InvalidData` means the signed address gave no acceptable download URL; `Failed` below means
    // the opener is absent or refused it.
    if (url.empty()) return Status::InvalidData;
    return options_.open_url && options_.open_url(url) ? Status::Ok : Status::Failed;
}

// The labels follow the branches of `open_download`, so a new updater state has to be added in
// both places.
std::string UpdateService::action_label() const {
    const std::string& s = native_state_;
    if (s == "ready") return "INSTALLER";
    if (s == "confirm") return "CONFIRMER DANS ANDROID";
    if (s == "paused") return "REPRENDRE";
    if (one_of(s, {"error", "space"})) return "RÉESSAYER";
    if (one_of(s, {"planning", "downloading", "reconstructing", "staging", "installing"})) return "EN COURS…";
    return "TÉLÉCHARGER LA DERNIÈRE MISE À JOUR";
}

std::string UpdateService::progress_message() const {
    std::string out = native_message_;
    // Without a positive total there is nothing to measure against, and the percentage below would
    // divide by zero.
    if (native_total_ <= 0) return out;
    char line[96] = "";
    const double total_mb = static_cast<double>(native_total_) / 1e6;
    // The total means the size of the patch here, set against the full package. While downloading,
    // 12300000 of 48000000 reads "12.3 / 48.0 Mo"; while reconstructing, 150 of 200 gives 100 *
    // 150 / 200 = "75 %".
    if (native_state_ == "delta")
        std::snprintf(line, sizeof line, "%.1f Mo à télécharger au lieu de %.1f Mo.", total_mb,
                      static_cast<double>(records::get_int(available_, "apk_size_bytes")) / 1e6);
    else if (native_state_ == "downloading")
        std::snprintf(line, sizeof line, "%.1f / %.1f Mo", static_cast<double>(native_done_) / 1e6, total_mb);
    else if (native_state_ == "reconstructing")
        std::snprintf(line, sizeof line, "%d %%", static_cast<int>(100 * native_done_ / native_total_));
    else
        return out;
    return out + "\n" + line;
}

UpdateService::Verified UpdateService::validate_envelope(std::string_view body, std::int64_t installed_code,
                                                         std::string_view manifest_url) {
    // Each failed test returns this default, with `ok` false and an empty release, so a caller
    // gets no partly filled record.
    const Verified refused;
    if (body.empty() || body.size() > MAX_ENVELOPE_BYTES) return refused;
    const auto envelope = records::parse_json(body, MAX_ENVELOPE_BYTES);
    if (!envelope || !envelope->is_object()) return refused;
    const Record& e = *envelope;
    if (!e.contains("payload") || !e["payload"].is_string() || !e.contains("signature") || !e["signature"].is_string())
        return refused;
    const auto payload = crypto::base64_decode(e["payload"].get<std::string>());
    const auto signature = crypto::base64_decode(e["signature"].get<std::string>());
    if (!payload || !signature || payload->empty() || payload->size() > MAX_PAYLOAD_BYTES || signature->empty())
        return refused;
    const auto& settings = update_channel::settings();
    // The signature covers the decoded bytes, not the Base64 text, so decoding comes first and the
    // JSON inside is parsed only after this passes.
    if (!crypto::verify_rsa_sha256(settings.public_key_pem, *payload, *signature)) return refused;

    // From here on the payload is the release key holder's own text.
    const auto parsed = records::parse_json(*payload, MAX_PAYLOAD_BYTES);
    if (!parsed || !parsed->is_object()) return refused;
    const Record& r = *parsed;
    // A valid signature alone is not enough: a manifest signed with the same key for another
    // package, channel or certificate is refused here.
    if (!whole_in(r, "schema", 1, 1) || !text_equal(r, "package_name", update_channel::PACKAGE_NAME) ||
        !text_equal(r, "channel", update_channel::CHANNEL) ||
        !text_equal(r, "certificate_sha256", settings.certificate_sha256))
        return refused;
    if (!whole_in(r, "version_code", 1, 2100000000) || !text_within(r, "version_name", 1, 64) ||
        !text_within(r, "notes", 0, 2000) || !whole_in(r, "apk_size_bytes", 1, 536870912) || !hex64(r, "apk_sha256") ||
        !r.contains("apk_url") || !r["apk_url"].is_string())
        return refused;
    const std::string apk_url = r["apk_url"].get<std::string>();
    if (!approved_origins(manifest_url, apk_url) || !ends_with_apk(apk_url)) return refused;
    Verified ok;
    ok.ok = true;
    // Strictly greater: release 120 on build 120 is valid but not newer. The dereference relies on
    // `whole_in` having already found an integer.
    ok.newer = *records::as_integer(r["version_code"]) > installed_code;
    ok.release = r;
    return ok;
}

std::string UpdateService::https_origin(std::string_view value) {
    // A backslash is refused because some URL parsers read it as a slash and would see a different
    // host than the scan below.
    if (value.size() > 2048 || value.find('\\') != std::string_view::npos || value.find('#') != std::string_view::npos)
        return {};
    constexpr std::string_view SCHEME = "https://";
    // The scheme must be in lower case; "HTTPS" is refused.
    if (value.substr(0, SCHEME.size()) != SCHEME) return {};
    std::string_view rest = value.substr(SCHEME.size());
    // The scan stops at the first character that is not a letter, digit, dot or hyphen. In
    // `user@host/` it takes "user" as the host and leaves "@host/", which the test on what follows
    // refuses, so user names in the address do not pass.
    std::size_t i = 0;
    while (i < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[i])) || rest[i] == '.' || rest[i] == '-')) ++i;
    const std::string_view host = rest.substr(0, i);
    if (host.empty() || !std::isalnum(static_cast<unsigned char>(host.front())) ||
        !std::isalnum(static_cast<unsigned char>(host.back())) || host.find("..") != std::string_view::npos)
        return {};
    rest = rest.substr(i);
    std::string_view port;
    if (!rest.empty() && rest.front() == ':') {
        // Starts after the colon: for ":8443/x" j ends at 5, the port is "8443" and "/x" is left.
        std::size_t j = 1;
        while (j < rest.size() && std::isdigit(static_cast<unsigned char>(rest[j]))) ++j;
        port = rest.substr(1, j - 1);
        // At most five digits, so the number is no more than 99999 and `stoi` cannot overflow
        // before the range test.
        if (port.empty() || port.size() > 5) return {};
        const int number = std::stoi(std::string(port));
        if (number < 1 || number > 65535) return {};
        rest = rest.substr(j);
    }
    // What is left: an optional path from "/", then an optional query, neither with white space.
    if (!rest.empty() && rest.front() != '/' && rest.front() != '?') return {};
    for (const char c : rest)
        if (space_or_control(c)) return {};
    std::string out = "https://";
    for (const char c : host) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Dropping the default port lets origins be compared as plain strings: `Cdn:443/a.apk` and
    // `cdn/b.apk` give the same result.
    if (!port.empty() && port != "443") out += ":" + std::string(port);
    return out;
}

bool UpdateService::approved_origins(std::string_view manifest_url, std::string_view apk_url) {
    const std::string manifest = https_origin(manifest_url);
    const std::string package = https_origin(apk_url);
    if (manifest.empty() || package.empty()) return false;
    const auto& settings = update_channel::settings();
    // Apart from an equal origin, one pair is accepted: manifest on the download origin, package
    // on the legacy one. A malformed setting yields "", which cannot match because both origins
    // are known to be non-empty here.
    return package == manifest ||
           (manifest == https_origin(settings.download_origin) && package == https_origin(settings.legacy_origin));
}

std::string UpdateService::download_url(std::string_view signed_url) {
    if (!direct()) return {};
    const auto& settings = update_channel::settings();
    const std::string origin = https_origin(signed_url);
    const std::string download = https_origin(settings.download_origin);
    // Either origin may appear in the signed address, but the result is always built on the
    // download origin.
    if (origin.empty() || download.empty() || (origin != download && origin != https_origin(settings.legacy_origin)))
        return {};
    // 8 is the length of the scheme with its two slashes, so the search finds the first slash
    // after the host. A legacy address ending in "/v/12.apk?x=1" becomes the download origin
    // followed by that same path and query.
    const std::size_t slash = signed_url.size() > 8 ? signed_url.find('/', 8) : std::string_view::npos;
    if (slash == std::string_view::npos || !ends_with_apk(signed_url)) return {};
    return download + std::string(signed_url.substr(slash));
}

}  // namespace velkstra::game

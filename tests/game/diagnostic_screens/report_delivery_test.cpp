// The whole delivery of a report: the dialog's upload button, the uploader and the libcurl
// transport against a diagnostics service on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/files.hpp"
#include "engine/core/hash.hpp"
#include "engine/core/record.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/core/zip_archive.hpp"
#include "engine/ui/button.hpp"
#include "game/diagnostic_screens/report_dialog.hpp"
#include "game/diagnostics/crash_trace.hpp"
#include "game/diagnostics/report_upload.hpp"
#include "support/loopback_server.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;
using namespace velkstra::game;

TEST(ReportDelivery, ALoopbackServiceReceivesTheArchiveAndItsReceiptIsShown) {
    test_support::TempDir dir;
    test_support::LoopbackServer service;
    ASSERT_TRUE(service.running());
    // Counts the requests so that the first one is refused with 429 and the following ones get a
    // 201. The receipt is computed from the body that arrived, hash and size, so it describes the
    // archive as received rather than as prepared.
    int answered = 0;
    service.on("/diagnostics/v1/reports", [&answered](const test_support::ServedRequest& request) {
        test_support::ServedReply reply;
        if (answered++ == 0) {
            reply.status = 429;
            return reply;
        }
        reply.status = 201;
        reply.body = records::to_json(Record{{"schema", 1},
                                             {"received", true},
                                             {"sha256", hash::sha256_hex(request.body)},
                                             {"bytes", request.body.size()},
                                             {"report_id", "5f0c1d2e3a4b5c6d7e8f9a0b"}});
        return reply;
    });

    SceneTree tree;
    auto node = std::make_unique<CrashTrace>();
    node->output = [](std::string_view, std::string_view) {};
    auto* trace = static_cast<CrashTrace*>(tree.add_global(std::move(node)));
    trace->start();
    auto* dialog = tree.root()->add(std::make_unique<ReportDialog>());
    // Replaces the network gate, so the test does not depend on whatever would otherwise decide
    // it.
    dialog->network_allowed = [] { return true; };
    ReportUpload* upload = trace->uploader();
    // Set before the first press, since the upload would otherwise start towards another address.
    // The port can be read here because the service is already running.
    upload->endpoint = ReportUpload::local_endpoint(std::to_string(service.port()));
    dialog->open();
    auto* button = tree.root()->find_child_as<Button>("DiagnosticUpload");
    ASSERT_NE(button, nullptr);
    // Iterates the tree while the upload runs and sleeps in between, to give the real transport
    // and the service time to work. 1000 rounds of 5 ms bound the wait at a little over 5 s. An
    // upload that is still running by then is not reported here but by the expectations that
    // follow.
    auto settle = [&] {
        for (int i = 0; i < 1000 && upload->running(); ++i) {
            tree.iteration(0.01);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };

    button->pressed.emit();
    settle();
    EXPECT_EQ(upload->failure, "limited");
    EXPECT_EQ(dialog->delivery_text(), "Envoi temporairement limité. Réessaie plus tard ou partage le fichier.");
    EXPECT_EQ(button->text(), "RÉESSAYER L’ENVOI");
    trace->record("garage_open");  // the trace goes on; the retry sends what was prepared
    button->pressed.emit();
    settle();
    ASSERT_EQ(upload->state, "received");
    EXPECT_EQ(dialog->delivery_text(), "Rapport reçu par le serveur. Référence : 5f0c1d2e3a4b5c6d7e8f9a0b");

    // One request per press: the 429 did not make the uploader retry by itself.
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].body, requests[0].body) << "the retry is byte-identical";
    for (const auto& r : requests) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.header("content-type"), "application/zip");
        EXPECT_EQ(r.header("x-qz-report-sha256"), hash::sha256_hex(r.body));
    }
    // The reader takes a path, so the received body goes to disk first. Checking the body of the
    // accepted request rather than a local archive proves that the zip survives the transport.
    files::write_file(dir / "received.zip", requests[1].body);
    const auto entries = read_zip(dir / "received.zip");
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3u);
    // The entries are checked by position, so their order in the archive is part of what this test
    // fixes, with the manifest last.
    EXPECT_EQ((*entries)[0].name, "qz-crash-trace.jsonl");
    EXPECT_EQ((*entries)[1].name, "qz-crash-errors.jsonl");
    EXPECT_EQ((*entries)[2].name, "qz-diagnostic-report.json");
    const auto manifest = records::parse_json((*entries)[2].bytes);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(records::get_int(*manifest, "trace_limit_bytes"), 1048576);
    EXPECT_EQ(records::get_int(*manifest, "retained_sessions"), 3);
    // Searched in the raw bytes because parsing would lose the layout. The match also fixes the
    // first key of the manifest and shows that the capture was still running when the report was
    // made.
    EXPECT_NE((*entries)[2].bytes.find("{\n  \"capture_active\": true,"), std::string::npos) << "indented by two";
}

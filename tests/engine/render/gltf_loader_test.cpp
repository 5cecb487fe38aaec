/*
 * Loads a small model through load_gltf_scene and checks both outcomes: a good file gives a tree
 * of named nodes, meshes and materials, a bad one gives a reason and no tree. The first test holds
 * the text and binary forms of the model to the same expectations. The second parses the text form
 * into a Record, damages it in one way per case, writes it to a temporary folder and loads it from
 * there. It ends with an external buffer that must load, which shows that the refusals before it
 * are not a ban on external buffers as such.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/files.hpp"
#include "engine/core/record.hpp"
#include "engine/render/gltf_loader.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "support/temp_dir.hpp"
#include "program_paths.hpp"

using namespace velkstra;

namespace {

// Ends in a slash because the tests append bare file names to it.
const std::string FIXTURES = std::string(VELKSTRA_TEST_FIXTURES) + "/engine/render/fixtures/";

}  // namespace

TEST(GltfLoader, KeepsNodeMeshAndMaterialNamesInTextAndBinaryFiles) {
    for (const char* file : {"cartoon_box.gltf", "cartoon_box.glb"}) {
        SCOPED_TRACE(file);
        GltfResult r = load_gltf_scene(FIXTURES + file);
        // ASSERT leaves the whole test, so if the .gltf file fails here the .glb file is not
        // tried.
        ASSERT_TRUE(r.ok) << r.reason << " " << r.detail;
        EXPECT_EQ(r.root->name(), "cartoon_box");
        auto* visuals = r.root->find_child_as<Node3D>("CartoonVisuals");
        ASSERT_NE(visuals, nullptr);
        EXPECT_TRUE(visuals->position().is_equal_approx({0, 0.5f, 0}));

        auto* body = visuals->find_child_as<MeshInstance3D>("Carrosserie_Body", false);
        ASSERT_NE(body, nullptr);
        ASSERT_TRUE(body->mesh);
        EXPECT_EQ(body->mesh->name, "BodyMesh");
        ASSERT_EQ(body->mesh->surface_count(), 1);
        const SurfaceArrays arrays = body->mesh->surface_get_arrays(0);
        EXPECT_EQ(arrays.vertices.size(), 3u);
        EXPECT_EQ(arrays.indices, (std::vector<std::uint32_t>{0, 1, 2}));
        EXPECT_EQ(arrays.normals.size(), 3u) << "normals generated when the file has none";
        EXPECT_TRUE(arrays.normals[0].is_equal_approx({0, 0, 1}, 1e-4f));
        auto paint = std::dynamic_pointer_cast<StandardMaterial3D>(body->get_active_material(0));
        ASSERT_TRUE(paint);
        EXPECT_EQ(paint->name, "Carrosserie");
        // A display value of 0.5 is about 0.214 in linear light, ((0.5 + 0.055) / 1.055)^2.4, so a
        // factor passed on unconverted would miss by nearly 0.29.
        EXPECT_NEAR(paint->albedo_color.g, 0.5f, 0.003f) << "linear factors become display colours";
        EXPECT_NEAR(paint->roughness, 0.6f, 1e-5f);

        auto* wheel = visuals->find_child_as<Node3D>("Wheel_FL", false);
        ASSERT_NE(wheel, nullptr);
        EXPECT_TRUE(wheel->basis().xform({1, 0, 0}).is_equal_approx({0, 1, 0}, 1e-4f)) << "quarter turn about z";
        // Both wheels have a child called Roll, so each lookup has to start from its own wheel.
        auto* roll_fl = wheel->find_child_as<MeshInstance3D>("Roll", false);
        auto* roll_fr = visuals->find_child_as<Node3D>("Wheel_FR", false)->find_child_as<MeshInstance3D>("Roll", false);
        ASSERT_NE(roll_fl, nullptr);
        ASSERT_NE(roll_fr, nullptr);
        // Compares the pointers: two separate meshes with equal contents would fail.
        EXPECT_EQ(roll_fl->mesh, roll_fr->mesh) << "nodes using one glTF mesh share it";
        const SurfaceArrays wheel_arrays = roll_fl->mesh->surface_get_arrays(0);
        ASSERT_EQ(wheel_arrays.colors.size(), 3u);
        EXPECT_TRUE(wheel_arrays.colors[1].is_equal_approx(Color(0, 1, 0, 1)));
        auto tyre = std::dynamic_pointer_cast<StandardMaterial3D>(roll_fl->get_active_material(0));
        ASSERT_TRUE(tyre);
        EXPECT_EQ(tyre->name, "Pneu");
        EXPECT_EQ(tyre->cull_mode, CullMode::Disabled);
        EXPECT_EQ(tyre->transparency, Transparency::AlphaScissor);
        EXPECT_FALSE(tyre->vertex_color_use_as_albedo) << "vertex colours stay data until a caller asks for them";
    }
}

TEST(GltfLoader, DamagedOrHostileFilesAreRefusedWithAReason) {
    test_support::TempDir dir;
    const auto original = files::read_file(FIXTURES + "cartoon_box.gltf");
    ASSERT_TRUE(original.ok());
    const Record base = Record::parse(original.bytes);
    // A file beside the model's folder that a hostile model tries to read.
    ASSERT_TRUE(files::write_file(dir / "secret.bin", std::string(200, 'x')));
    ASSERT_TRUE(files::write_file(dir / "model" / "inside.bin", std::string(128, '\0')));
    struct Case {
        const char* name;
        std::function<void(Record&)> damage;
        std::string raw;  // used instead of the damaged record when set
    };
    const std::vector<Case> cases = {
        {"accessor past the end of its buffer", [](Record& d) { d["accessors"][0]["count"] = 1000; }, ""},
        {"index beyond the vertices",
         [](Record& d) {
             // Reads the bytes of the float 1.0 as indices: 0 and 16256.
             d["accessors"][1]["bufferView"] = 0;
             // 1.0f is stored as the bytes 00 00 80 3F, so two little-endian 16-bit reads give
             // 0x0000 = 0 and 0x3F80 = 16256. The mesh has three vertices, so the index values
             // themselves must be checked, not just where they are read from.
             d["accessors"][1]["byteOffset"] = 12;
         }, ""},
        {"node that is its own child", [](Record& d) { d["nodes"][1]["children"] = Record::array({1}); }, ""},
        {"node index out of range", [](Record& d) { d["scenes"][0]["nodes"] = Record::array({42}); }, ""},
        {"mesh index out of range", [](Record& d) { d["nodes"][1]["mesh"] = 9; }, ""},
        {"buffer outside the model's folder",
         [](Record& d) { d["buffers"][0] = Record{{"byteLength", 200}, {"uri", "../secret.bin"}}; }, ""},
        {"absolute buffer path", [&dir](Record& d) {
             // A full path contains no "..", so looking for parent steps alone would not catch
             // this case.
             d["buffers"][0] = Record{{"byteLength", 200}, {"uri", (dir / "secret.bin").string()}};
         }, ""},
        {"not json", nullptr, "{\"asset\": "},
        {"not gltf", nullptr, "glTF\x02\0\0\0garbage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.raw;
        // The raw cases carry a null damage, and calling an empty std::function throws, so a set
        // raw text has to bypass this branch.
        if (text.empty()) {
            Record d = base;
            c.damage(d);
            text = d.dump();
        }
        ASSERT_TRUE(files::write_file(dir / "model" / "bad.gltf", text));
        const GltfResult r = load_gltf_scene(dir / "model" / "bad.gltf");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.reason, "invalid_data");
        // A refusal must not hand the caller a half-built tree.
        EXPECT_EQ(r.root, nullptr);
    }
    // A buffer file in the model's own folder is fine.
    Record inside = base;
    // The declared length equals the size of inside.bin. Its zero bytes read as vertices at the
    // origin and as index 0, which is in range, so nothing but the buffer's location is being
    // tried here.
    inside["buffers"][0] = Record{{"byteLength", 128}, {"uri", "inside.bin"}};
    ASSERT_TRUE(files::write_file(dir / "model" / "ok.gltf", inside.dump()));
    const GltfResult ok = load_gltf_scene(dir / "model" / "ok.gltf");
    EXPECT_TRUE(ok.ok) << ok.detail;
    // This path was never written: a missing file has its own reason, distinct from the
    // "invalid_data" of a file that was read and refused.
    EXPECT_EQ(load_gltf_scene(dir / "none.gltf").reason, "absent");
}

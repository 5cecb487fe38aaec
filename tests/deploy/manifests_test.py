#!/usr/bin/env python3
"""The cluster manifests of deploy/: each parses, and they name the port, the annotations and the
environment the instance reads (the constants of game/server/agones_sdk.hpp), so a renamed
constant cannot leave the manifests behind.

Run: manifests_test.py REPOSITORY_ROOT
"""

import json
import os
import re
import sys
import unittest

import yaml

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
DEPLOY = os.path.join(ROOT, "deploy")


def constant(name):
    with open(os.path.join(ROOT, "game", "server", "agones_sdk.hpp"), encoding="utf-8") as f:
        match = re.search(r"\b" + name + r"\s*=\s*(\"[^\"]*\"|\d+)", f.read())
    assert match, name
    value = match.group(1)
    return value.strip('"') if value.startswith('"') else int(value)


def load(name):
    with open(os.path.join(DEPLOY, name), encoding="utf-8") as f:
        return yaml.safe_load(f)


class Manifests(unittest.TestCase):
    def test_the_fleet_runs_the_instance_with_its_sdk_port_and_credential(self):
        fleet = load("fleet.yaml")
        self.assertEqual((fleet["apiVersion"], fleet["kind"]), ("agones.dev/v1", "Fleet"))
        server = fleet["spec"]["template"]["spec"]
        self.assertEqual(server["sdkServer"]["httpPort"], constant("DEFAULT_PORT"))
        self.assertFalse(server["health"]["disabled"])
        self.assertGreater(server["health"]["periodSeconds"], constant("HEALTH_SECONDS"),
                           "the instance says Health more often than the orchestrator checks")
        containers = server["template"]["spec"]["containers"]
        self.assertEqual(len(containers), 1)
        env = {e["name"]: e for e in containers[0]["env"]}
        device = env["QZ_WORKER_DEVICE_ID"]
        self.assertNotIn("value", device, "the worker's credential comes from a Secret, never written here")
        self.assertIn("secretKeyRef", device["valueFrom"])
        self.assertLessEqual(self.mebibytes(containers[0]["resources"]["requests"]["memory"]), 64)

    @staticmethod
    def mebibytes(text):
        return int(text[:-2]) if text.endswith("Mi") else int(text[:-2]) * 1024

    def test_the_autoscaler_scales_that_fleet(self):
        autoscaler = load("fleetautoscaler.yaml")
        self.assertEqual(autoscaler["kind"], "FleetAutoscaler")
        self.assertEqual(autoscaler["spec"]["fleetName"], load("fleet.yaml")["metadata"]["name"])
        buffer = autoscaler["spec"]["policy"]["buffer"]
        self.assertLessEqual(buffer["bufferSize"], buffer["minReplicas"])
        self.assertLess(buffer["minReplicas"], buffer["maxReplicas"])

    def test_the_allocation_carries_a_whole_job_under_the_annotation_the_instance_reads(self):
        allocation = load("gameserverallocation.yaml")
        self.assertEqual((allocation["apiVersion"], allocation["kind"]), ("allocation.agones.dev/v1", "GameServerAllocation"))
        fleet = load("fleet.yaml")["metadata"]["name"]
        self.assertEqual(allocation["spec"]["selectors"][0]["matchLabels"]["agones.dev/fleet"], fleet)
        annotations = allocation["spec"]["metadata"]["annotations"]
        self.assertEqual(list(annotations), [constant("JOB_ANNOTATION")])
        job = json.loads(annotations[constant("JOB_ANNOTATION")])
        for key in ("id", "mode", "build", "rules", "match_id", "worker_token", "options", "players"):
            self.assertIn(key, job)
        self.assertEqual(len(job["players"]), job["options"]["participants"])
        self.assertEqual(len({p["pid"] for p in job["players"]}), len(job["players"]))

    def test_the_container_and_the_readme_say_the_same(self):
        with open(os.path.join(DEPLOY, "Dockerfile"), encoding="utf-8") as f:
            docker = f.read()
        entry = json.loads(re.search(r"^ENTRYPOINT (\[.*\])$", docker, re.M).group(1))
        self.assertEqual(entry[1:], ["--server"], "under the orchestrator the job is the GameServer's, never --job")
        with open(os.path.join(DEPLOY, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        for name in (constant("JOB_ANNOTATION"), "agones.dev/sdk-" + constant("RESULT_KEY"), constant("PORT_VARIABLE")):
            self.assertIn(name, readme)
        for name in ("fleet.yaml", "fleetautoscaler.yaml", "gameserverallocation.yaml", "Dockerfile"):
            self.assertIn(name, readme)


if __name__ == "__main__":
    unittest.main()

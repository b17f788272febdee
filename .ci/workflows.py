#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Prints the workflow presets of CMakePresets.json and the files it
includes, one a line, in their order: the name, then how many tests its test
step runs at once (the test preset's execution jobs, inherited as CMake
inherits them, from any of the files; 1 where no preset states it). It reads
the files itself, so that a developer's own CMakeUserPresets.json stays out
of CI."""
import json
from pathlib import Path


def preset_files(first):
    """The file and those it includes ("include", relative to the including
    file), in the order CMake lists their presets: a file's own, then those
    of each file it includes, depth first; a file included twice is read
    once."""
    files, to_read = [], [first.resolve()]
    while to_read:
        path = to_read.pop(0)
        if path in [each for each, _ in files]:
            continue
        presets = json.loads(path.read_text())
        files.append((path, presets))
        to_read[:0] = [(path.parent / name).resolve() for name in presets.get("include", [])]
    return [presets for _, presets in files]


def tests_at_once(name, files):
    """The jobs of the test preset NAME, or of the first preset it inherits
    that states them, or None."""
    for presets in files:
        for preset in presets.get("testPresets", []):
            if preset["name"] != name:
                continue
            jobs = preset.get("execution", {}).get("jobs")
            if jobs:
                return jobs
            parents = preset.get("inherits", [])
            for parent in [parents] if isinstance(parents, str) else parents:
                jobs = tests_at_once(parent, files)
                if jobs:
                    return jobs
            return None
    return None


def main():
    files = preset_files(Path(__file__).resolve().parent.parent / "CMakePresets.json")
    for presets in files:
        for workflow in presets.get("workflowPresets", []):
            jobs = None
            for step in workflow["steps"]:
                if step["type"] == "test":
                    jobs = tests_at_once(step["name"], files)
            print(workflow["name"], jobs or 1)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""harness.Driver when its program ends by itself: a command that only looks at windows is asked again of a
new driver (seen under load: a driver gone at its first "wait", failing a test whose program was fine); a
command that acts, or any command of a driver with recorders hooked in, fails as before, and so does a second
replacement after two deaths. The driver here is a small stand-in speaking the same protocol, no Wine.

    python3 tests/scripts/driver_death_test.py
"""
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
import harness  # noqa: E402

# Answers each command with its name, or ends at once (exit code 5) while the file DEATHS names holds a
# number above zero (one death taken off per start): the driver that dies at its first command.
STAND_IN = r'''
import sys
deaths_file = sys.argv[1]
with open(deaths_file) as f:
    deaths = int(f.read() or 0)
if deaths > 0:
    with open(deaths_file, "w") as f:
        f.write(str(deaths - 1))
    sys.stdin.readline()
    sys.exit(5)
for line in sys.stdin:
    args = line.rstrip("\n").split("\t")
    if args[0] == "quit":
        break
    print("did " + args[0])
    print("@@END 0", flush=True)
'''


class StandInDriver(harness.Driver):
    def __init__(self, deaths_file):
        self.deaths_file = deaths_file
        self.starts = 0
        super().__init__()

    def _start(self):
        self.starts += 1
        self.proc = subprocess.Popen([sys.executable, "-c", STAND_IN, self.deaths_file], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)


class DriverDeathTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        harness.BUILD = self.dir.name  # driver.log goes here
        self.deaths = os.path.join(self.dir.name, "deaths")

    def driver(self, deaths):
        with open(self.deaths, "w") as f:
            f.write(str(deaths))
        d = StandInDriver(self.deaths)
        self.addCleanup(d.close)
        return d

    def test_a_looking_command_is_asked_again_of_a_new_driver(self):
        d = self.driver(deaths=1)
        rc, out = d("wait", "QuarnCAD", 1000)
        self.assertEqual((rc, out), (0, ["did wait"]))
        self.assertEqual(d.starts, 2)
        with open(os.path.join(self.dir.name, "driver.log")) as f:
            self.assertIn("exit code 5", f.read())
        # The new driver goes on serving.
        self.assertEqual(d("click", "x", 1), (0, ["did click"]))

    def test_what_is_not_asked_again(self):
        cases = [
            ("an acting command", 1, [], ("click", "x", 1)),
            ("a driver with recorders hooked in", 1, [("hook", "x", "msglog.dll")], ("wait", "x")),
            ("a third death", 3, [], ("wait", "x")),
        ]
        for what, deaths, before, command in cases:
            with self.subTest(what):
                d = self.driver(deaths=0)
                d("list")  # it has read its deaths: the next start reads the ones below
                for b in before:
                    d(*b)
                with open(self.deaths, "w") as f:
                    f.write(str(deaths))
                d._stop()  # the next command meets a driver that dies at once
                d._start()
                with self.assertRaises(harness.DriverDied):
                    d(*command)

    def test_a_driver_that_ended_between_commands_is_a_death_too(self):
        d = self.driver(deaths=0)
        d("wait", "x")
        d.proc.stdin.write(b"quit\n")
        d.proc.stdin.flush()
        d.proc.wait(timeout=10)
        rc, out = d("state", "x", 1)
        self.assertEqual((rc, out), (0, ["did state"]))


if __name__ == "__main__":
    unittest.main()

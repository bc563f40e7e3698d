"""Read-only opens and shared readers: a reader needs only read access (a user who may not
write the file opens it), readers in different processes share the file while an editor
has it alone, and the same file under another name in this process is one file.

The tests run as root: the unprivileged reader runs through setpriv as user 65534, and the
test is skipped, saying why, where that cannot be done.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import profkit

# A child that opens the file and prints A/k, or the error's words.
CHILD = """
import sys, profkit
try:
    with profkit.open(sys.argv[1], edit=sys.argv[2] == "edit") as p:
        print(p.get_text("A", "k"))
except profkit.Error as e:
    print("error:", e)
"""


def child(path, mode, prefix=()):
    run = subprocess.run(
        [*prefix, sys.executable, "-c", CHILD, path, mode],
        capture_output=True,
        text=True,
        env=os.environ,
    )
    return run.stdout.strip() + run.stderr.strip()


class SharingTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        os.chmod(self.dir.name, 0o755)  # the unprivileged user must reach the file
        self.path = os.path.join(self.dir.name, "desk.ini")
        with profkit.open(self.path, edit=True) as p:
            p["A"]["k"] = "v"

    def tearDown(self):
        self.dir.cleanup()

    def read_bytes(self):
        with open(self.path, "rb") as f:
            return f.read()

    def test_a_user_who_may_not_write_the_file_reads_it(self):
        os.chmod(self.path, 0o444)
        before = self.read_bytes()
        if os.geteuid() != 0:
            with profkit.open(self.path) as p:
                self.assertEqual(p.get_text("A", "k"), "v")
            return
        if shutil.which("setpriv") is None:
            self.skipTest("no setpriv to run as an unprivileged user")
        nobody = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
        probe = subprocess.run([*nobody, sys.executable, "-c", "import profkit"], env=os.environ)
        if probe.returncode != 0:
            self.skipTest("user 65534 cannot import profkit from this build tree")
        self.assertEqual(child(self.path, "read", nobody), "v")
        edited = child(self.path, "edit", nobody)
        self.assertIn("cannot be opened for writing: permission denied", edited)
        self.assertEqual(self.read_bytes(), before)

    def test_readers_in_two_processes_share_the_file(self):
        before = self.read_bytes()
        with profkit.open(self.path) as p:
            self.assertEqual(child(self.path, "read"), "v")
            self.assertIn("in use by another program", child(self.path, "edit"))
            self.assertEqual(p.get_text("A", "k"), "v")
        self.assertEqual(self.read_bytes(), before)
        self.assertEqual(child(self.path, "edit"), "v")

    def test_a_reader_and_an_editor_exclude_each_other(self):
        for first, second in (("read", "edit"), ("edit", "read"), ("edit", "edit")):
            with self.subTest(first=first, second=second):
                with profkit.open(self.path, edit=first == "edit") as p:
                    self.assertIn("in use by another program", child(self.path, second))
                    self.assertEqual(p.get_text("A", "k"), "v")
                self.assertEqual(child(self.path, second), "v")

    def test_other_names_of_the_same_file_in_one_process(self):
        link = os.path.join(self.dir.name, "link.ini")
        hard = os.path.join(self.dir.name, "hard.ini")
        os.symlink(self.path, link)
        os.link(self.path, hard)
        dotted = os.path.join(self.dir.name, ".", "desk.ini")
        relative = os.path.relpath(self.path)
        reading = "this process has it open for reading in another Profile"
        editing = "this process has it open for editing in another Profile"
        cases = (
            ("read", "read", None),
            ("read", "edit", reading),
            ("edit", "read", editing),
            ("edit", "edit", editing),
        )
        for name in (dotted, relative, link, hard):
            for first, second, refusal in cases:
                with self.subTest(name=name, first=first, second=second):
                    with profkit.open(self.path, edit=first == "edit") as p:
                        if refusal is None:
                            with profkit.open(name, edit=second == "edit") as q:
                                self.assertEqual(q.get_text("A", "k"), "v")
                        else:
                            with self.assertRaises(profkit.Error) as caught:
                                profkit.open(name, edit=second == "edit")
                            self.assertIn(refusal, str(caught.exception))
                            self.assertNotIn("another program", str(caught.exception))
                        self.assertEqual(p.get_text("A", "k"), "v")
                    with profkit.open(name, edit=second == "edit") as again:
                        self.assertEqual(again.get_text("A", "k"), "v")


if __name__ == "__main__":
    unittest.main()

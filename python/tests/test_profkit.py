"""The profkit Python package against real files: what it writes is read back by the built
prftool (its own reader, not the engine), chain order, bytes and text, the mapping
protocol, errors, the lock, the transaction's commit and discard.

Run by ctest: PYTHONPATH holds the build tree's python/ directory, PROFKIT_BIN_DIR the
programs, PROFKIT_VERSION the project's version.
"""

import os
import subprocess
import sys
import tempfile
import threading
import unittest

import profkit

BIN = os.environ.get("PROFKIT_BIN_DIR", "build/bin")


def prftool(*args):
    return subprocess.run([os.path.join(BIN, "prftool"), *args], capture_output=True)


README = os.path.join(os.path.dirname(__file__), "..", "..", "README.md")


class ReadmeExampleTest(unittest.TestCase):
    """The README's Python example runs as written, in an empty directory, and prints what
    its comments say."""

    def test_runs_as_written(self):
        with open(README, encoding="utf-8") as f:
            readme = f.read()
        section = readme[readme.index("## Python\n") :]
        code = section[section.index("```python\n") + 10 : section.index("```\n", 10)]
        with tempfile.TemporaryDirectory() as work:
            run = subprocess.run(
                [sys.executable, "-c", code], cwd=work, capture_output=True, text=True
            )
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(
            run.stdout.splitlines(),
            [
                "Desktop Wallpaper b'C:\\\\ZEL\\\\BLUE.BMP\\x00'",
                "Fonts Size b'\\x0c\\x00'",
                "Colors Background b'204 204 204\\x00'",
                "C:\\ZEL\\BLUE.BMP",
                "[]",
                "0 missing.ini: no such file",
                profkit.__version__,
            ],
        )


class ProfileTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.dir.name, "desk.ini")

    def tearDown(self):
        self.dir.cleanup()

    def read_bytes(self):
        with open(self.path, "rb") as f:
            return f.read()

    def test_writes_what_prftool_reads_back_in_chain_order(self):
        with profkit.open(self.path, edit=True) as p:
            p["Desktop"]["Wallpaper"] = "C:\\ZEL\\BLUE.BMP"
            p["Fonts"]["Size"] = b"\x0c\x00"
            p["Desktop"]["Colors"] = "204 204 204"
            p.set("Desktop", "Wallpaper", "C:\\ZEL\\GREEN.BMP")
            self.assertEqual(list(p), ["Desktop", "Fonts"])
            self.assertEqual(list(p["Desktop"]), ["Wallpaper", "Colors"])
            self.assertEqual(len(p), 2)
            self.assertEqual(p["Desktop"]["Wallpaper"], b"C:\\ZEL\\GREEN.BMP\x00")
            self.assertEqual(p.get_text("Desktop", "Colors"), "204 204 204")
            self.assertEqual(list(p["Fonts"].items()), [("Size", b"\x0c\x00")])
            self.assertIn("Fonts", p)
            self.assertNotIn("Nowhere", p)
            self.assertEqual(list(p["Nowhere"]), [])
            self.assertIsNone(p.value("Desktop", "None"))
            self.assertIsNone(p.get_text("Desktop", "None"))
            with self.assertRaises(KeyError):
                p["Desktop"]["None"]
            self.assertEqual(p.check(), [])
        dump = prftool("dump", self.path)
        self.assertEqual(dump.returncode, 0, dump.stderr)
        self.assertEqual(
            dump.stdout.decode(),
            '[Desktop]\nWallpaper = "C:\\\\ZEL\\\\GREEN.BMP"\nColors = "204 204 204"\n'
            "[Fonts]\nSize = 0c00\n",
        )

    def test_names_and_texts_go_through_the_code_page(self):
        with profkit.open(self.path, edit=True) as p:
            p["Café"]["Größe"] = "Ç"
            self.assertEqual(p.value(b"Caf\x82", b"Gr\x94\xe1e"), b"\x80\x00")
            self.assertEqual(list(p), ["Café"])
        with profkit.open(self.path, encoding="latin-1") as p:
            self.assertEqual(list(p), ["Caf\x82"])

    def test_deletes(self):
        with profkit.open(self.path, edit=True) as p:
            p["A"]["k1"] = "1"
            p["A"]["k2"] = "2"
            p["B"]["k"] = "3"
            before = self.read_bytes()
            for missing in (lambda: p["A"].__delitem__("none"), lambda: p.__delitem__("C")):
                with self.assertRaises(KeyError):
                    missing()
            self.assertFalse(p.delete("C", "k"))
            self.assertEqual(self.read_bytes(), before)
            del p["A"]["k1"]
            del p["B"]
            self.assertEqual(list(p), ["A"])
            self.assertEqual(list(p["A"]), ["k2"])

    def test_errors_carry_a_code_and_say_why(self):
        missing = os.path.join(self.dir.name, "missing.ini")
        with self.assertRaises(profkit.Error) as caught:
            profkit.open(missing)
        self.assertEqual(caught.exception.code, 0)
        self.assertIn("no such file", str(caught.exception))
        self.assertFalse(os.path.exists(missing))

        damaged = os.path.join(self.dir.name, "damaged.ini")
        with open(damaged, "wb") as f:  # header says 24 bytes, the file has 40
            f.write(b"\xff\xff\xff\xff\0\0\0\0\x18\0\0\0" + bytes(28))
        with self.assertRaises(profkit.Error) as caught:
            profkit.open(damaged, edit=True)
        self.assertIn("damaged", str(caught.exception))

        with profkit.open(self.path, edit=True) as p:
            p["A"]["k"] = "v"
            with self.assertRaises(profkit.Error):
                p["A"]["k"] = b""  # an empty value is no value
            with self.assertRaises(profkit.Error):
                p["A"]["x" * 144] = "v"  # a name longer than the engine answers for
            p["A"]["raw"] = b"ab"  # no NUL: not a text value
            with self.assertRaises(profkit.Error):
                p.get_text("A", "raw")
        with profkit.open(self.path) as reader:
            self.assertFalse(reader.editable)
            with self.assertRaises(profkit.Error) as caught:
                reader["A"]["k"] = "w"
            self.assertIn("opened for reading only", str(caught.exception))
        self.assertTrue(issubclass(profkit.Error, Exception))

    def test_holds_the_lock_while_open(self):
        with profkit.open(self.path, edit=True) as p:
            p["A"]["k"] = "v"
            other = prftool("set", self.path, "A", "k", "w")
            self.assertEqual(other.returncode, 2)
            self.assertIn(b"in use by another program", other.stderr)
        self.assertEqual(prftool("set", self.path, "A", "k", "w").returncode, 0)

    def test_transaction_commits_at_the_end_and_discards_on_an_exception(self):
        with profkit.open(self.path, edit=True) as p:
            p["A"]["k"] = "old"
            before = self.read_bytes()
            with self.assertRaises(RuntimeError):
                with p.transaction() as t:
                    p["A"]["k"] = "new"
                    p["B"]["k"] = "added"
                    self.assertEqual(t.pending, 2)
                    self.assertEqual(self.read_bytes(), before)  # nothing written yet
                    raise RuntimeError("caller gives up")
            self.assertEqual(self.read_bytes(), before)
            with p.transaction():
                p["A"]["k"] = "new"
                p["B"]["k"] = "added"
                del p["A"]["k"]  # there as far as the transaction knows
                with self.assertRaises(profkit.Error):
                    p.transaction().__enter__()  # one at a time
            self.assertEqual(list(p), ["B"])
            self.assertEqual(p.get_text("B", "k"), "added")

    def test_threads_share_a_profile_and_keep_out_of_a_transaction(self):
        with profkit.open(self.path, edit=True) as p:
            def fill(n):
                for k in range(100):
                    p["T%d" % n]["k%d" % k] = "v" * (1 + k % 30)
            threads = [threading.Thread(target=fill, args=(n,)) for n in range(4)]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            self.assertEqual(p.check(), [])
            self.assertEqual(sorted(p), ["T0", "T1", "T2", "T3"])
            self.assertEqual(p.get_text("T3", "k99"), "v" * 10)
            refused = []
            with p.transaction() as t:
                p["A"]["mine"] = "1"
                def other():
                    try:
                        p["A"]["theirs"] = "1"
                    except profkit.Error as e:
                        refused.append(str(e))
                worker = threading.Thread(target=other)
                worker.start()
                worker.join()
                self.assertEqual(t.pending, 1)  # the other thread's edit was not taken in
            self.assertEqual(len(refused), 1)
            self.assertIn("another thread has a transaction open", refused[0])
            self.assertEqual(list(p["A"]), ["mine"])

    def test_version_is_the_projects(self):
        self.assertEqual(profkit.__version__, os.environ["PROFKIT_VERSION"])


if __name__ == "__main__":
    unittest.main()

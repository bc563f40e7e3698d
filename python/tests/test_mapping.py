"""The profkit package as a mapping: against a dict model under random operations, the
type rules, the error rule, transactions as objects, fork, and what a user sees of the
objects (repr, closed, the names the package exports)."""

import collections.abc
import os
import random
import tempfile
import unittest

import profkit


class Fixture(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.dir.name, "p.ini")

    def tearDown(self):
        self.dir.cleanup()

    def read_bytes(self):
        with open(self.path, "rb") as f:
            return f.read()


def snapshot(p):
    return {app: dict(view) for app, view in p.items()}


class MappingModelTest(Fixture):
    """Random sets, deletes, pops, setdefaults and updates, each applied to the profile and
    to a dict of dicts: after every step the same answers, at the end the same contents
    (also as read back by a new open)."""

    def test_random_operations_match_a_dict_model(self):
        apps = ["A", "B", "Café", "D"]
        keys = ["k1", "k2", "k3", "Größe"]
        for seed in range(4):
            rng = random.Random(seed)
            model = {}
            path = os.path.join(self.dir.name, "m%d.ini" % seed)
            with profkit.open(path, edit=True) as p:
                for step in range(150):
                    app, key = rng.choice(apps), rng.choice(keys)
                    value = ("v%d" % step).encode() + b"\0"
                    op = rng.randrange(7)
                    where = "seed %d step %d op %d %s/%s" % (seed, step, op, app, key)
                    if op <= 1:
                        p[app][key] = value
                        model.setdefault(app, {})[key] = value
                    elif op == 2:
                        got = p[app].pop(key, None)
                        want = model.get(app, {}).pop(key, None)
                        self.assertEqual(got, want, where)
                    elif op == 3:
                        got = p[app].setdefault(key, value)
                        want = model.setdefault(app, {}).setdefault(key, value)
                        self.assertEqual(got, want, where)
                    elif op == 4:
                        batch = {k: value for k in rng.sample(keys, 2)}
                        p[app].update(batch)
                        model.setdefault(app, {}).update(batch)
                    elif op == 5 and app in model:
                        del p[app]
                        del model[app]
                    else:
                        self.assertEqual(p[app].get(key), model.get(app, {}).get(key), where)
                    # The engine drops an application with its last key, as the model does.
                    model = {a: ks for a, ks in model.items() if ks}
                    self.assertEqual(app in p, app in model, where)
                    self.assertEqual(key in p[app], key in model.get(app, {}), where)
                    self.assertEqual(len(p), len(model), where)
                self.assertEqual(snapshot(p), model)
                self.assertEqual(sorted(p.keys()), sorted(model))
                self.assertEqual(p, model)
                self.assertEqual(p.check(), [])
            with profkit.open(path) as p:
                self.assertEqual(snapshot(p), model)

    def test_views_and_copies(self):
        with profkit.open(self.path, edit=True) as p:
            p["A"]["k1"] = "1"
            p["A"]["k2"] = "2"
            p["B"]["k"] = b"\x01"
            self.assertIsInstance(p, collections.abc.Mapping)
            self.assertIsInstance(p["A"], collections.abc.MutableMapping)
            self.assertEqual(dict(p["A"]), {"k1": b"1\0", "k2": b"2\0"})
            self.assertEqual(list(dict(p)), ["A", "B"])
            self.assertEqual(list(p["A"].keys()), ["k1", "k2"])
            self.assertEqual(list(p["A"].values()), [b"1\0", b"2\0"])
            self.assertEqual([(a, dict(v)) for a, v in p.items()],
                             [("A", {"k1": b"1\0", "k2": b"2\0"}), ("B", {"k": b"\x01"})])
            self.assertEqual(p["A"], {"k1": b"1\0", "k2": b"2\0"})
            self.assertNotEqual(p["A"], p["B"])
            self.assertIsNone(p.get("Nowhere"))
            self.assertEqual(p.get("Nowhere", 7), 7)
            self.assertEqual(p.get("A")["k1"], b"1\0")
            self.assertEqual(p["A"].get("none", b"-"), b"-")
            self.assertEqual(p["A"].text("k1"), "1")
            self.assertEqual(p["A"].pop("k1"), b"1\0")
            with self.assertRaises(KeyError):
                p["A"].pop("k1")
            copy = dict(p["A"])
            p["A"]["k2"] = "changed"
            self.assertEqual(copy, {"k2": b"2\0"})  # a copy, not a view

    def test_names_in_single_and_double_byte_code_pages(self):
        for encoding, app, key in (("cp850", "Café", "Größe"), ("cp932", "設定", "色"),
                                   ("latin-1", "Caf\xe9", "k")):
            path = os.path.join(self.dir.name, encoding + ".ini")
            with profkit.open(path, edit=True, encoding=encoding) as p:
                p[app][key] = "v"
                p["plain"]["k"] = b"1"
                self.assertEqual(list(p), [app, "plain"], encoding)
                self.assertEqual(dict(p[app]), {key: b"v\0"}, encoding)
                self.assertEqual(p.value(app.encode(encoding), key.encode(encoding)), b"v\0")

    def test_names_that_cannot_exist_are_simply_not_there(self):
        with profkit.open(self.path, edit=True) as p:
            p["A"]["k"] = "v"
            for name in ("", "x" * 144, b"a\0b", "\u20ac"):  # the euro is not in cp850
                self.assertNotIn(name, p, repr(name))
                self.assertNotIn(name, p["A"], repr(name))
                self.assertIsNone(p.get(name), repr(name))
                self.assertIsNone(p["A"].get(name), repr(name))
                self.assertIsNone(p.value("A", name), repr(name))
                with self.assertRaises(KeyError):
                    p[name]
                with self.assertRaises(KeyError):
                    p["A"][name]
                self.assertFalse(p.delete("A", name))
            self.assertEqual(list(p), ["A"])


class TypeRulesTest(Fixture):
    """Each wrong type is a TypeError (or ValueError for a NUL), and nothing is created."""

    def test_wrong_types_are_refused_and_write_nothing(self):
        with profkit.open(self.path, edit=True) as p:
            p["A"]["k"] = "v"
            before = self.read_bytes()
            cases = [
                (TypeError, lambda: p["A"].__setitem__("n", 5)),
                (TypeError, lambda: p["A"].__setitem__("n", True)),
                (TypeError, lambda: p["A"].__setitem__("n", 0)),
                (TypeError, lambda: p["A"].__setitem__("n", None)),
                (TypeError, lambda: p["A"].__setitem__("n", ["x"])),
                (TypeError, lambda: p[None]),
                (TypeError, lambda: p[5]["k"]),
                (TypeError, lambda: p["A"].__setitem__(None, "v")),
                (TypeError, lambda: None in p),
                (ValueError, lambda: p["A"].__setitem__("n", "a\0b")),
                (UnicodeEncodeError, lambda: p["A"].__setitem__("\u20ac", "v")),
                (UnicodeEncodeError, lambda: p["A"].__setitem__("n", "\u20ac")),
            ]
            for i, (error, call) in enumerate(cases):
                with self.assertRaises(error, msg="case %d" % i):
                    call()
            self.assertEqual(self.read_bytes(), before)
            p["A"]["ba"] = bytearray(b"\x01\x02")
            p["A"]["mv"] = memoryview(b"\x03")
            self.assertEqual(p["A"]["ba"], b"\x01\x02")
            self.assertEqual(p["A"]["mv"], b"\x03")

    def test_paths(self):
        cases = [
            (TypeError, None),
            (TypeError, 5),
            (ValueError, os.path.join(self.dir.name, "a\0b.ini")),
            (ValueError, os.fsencode(os.path.join(self.dir.name, "a\0b.ini"))),
        ]
        for error, path in cases:
            with self.assertRaises(error, msg=repr(path)):
                profkit.open(path, edit=True)
        self.assertEqual(os.listdir(self.dir.name), [])
        import pathlib

        for path in (pathlib.Path(self.path), os.fsencode(self.path)):
            with profkit.open(path, edit=True) as p:
                p["A"]["k"] = "v"
                self.assertEqual(p.path, self.path)
        self.assertEqual(os.listdir(self.dir.name), ["p.ini"])


class ErrorRuleTest(Fixture):
    def test_error_is_an_oserror_with_filename_and_code(self):
        missing = os.path.join(self.dir.name, "missing.ini")
        with self.assertRaises(OSError) as caught:
            profkit.open(missing)
        e = caught.exception
        self.assertIsInstance(e, profkit.Error)
        self.assertEqual(e.filename, missing)
        self.assertEqual(e.code, 0)
        self.assertEqual(str(e), missing + ": no such file")
        self.assertEqual(profkit.Error.__module__, "profkit")
        self.assertTrue(profkit.Error.__doc__)

    def test_each_kind_of_failure_has_its_class(self):
        missing = os.path.join(self.dir.name, "missing.ini")
        newer = os.path.join(self.dir.name, "newer.ini")
        with open(newer, "wb") as f:
            f.write(bytes.fromhex("ddccbbaa") + bytes(16))
        damaged = os.path.join(self.dir.name, "damaged.ini")
        with open(damaged, "wb") as f:  # header says 24 bytes, the file has 40
            f.write(b"\xff\xff\xff\xff\0\0\0\0\x18\0\0\0" + bytes(28))
        with profkit.open(self.path, edit=True) as p:
            p["A"]["k"] = "v"
            cases = [
                (lambda: profkit.open(missing), profkit.ProfileNotFoundError, "not-found", missing),
                (lambda: profkit.open(newer), profkit.NewerFormatError, "newer-format", newer),
                (lambda: profkit.open(damaged), profkit.DamagedProfileError, "damaged", damaged),
                (lambda: profkit.open(self.path, edit=True), profkit.ProfileInUseError, "in-use",
                 self.path),
            ]
            for call, cls, kind, filename in cases:
                with self.assertRaises(cls, msg=kind) as caught:
                    call()
                e = caught.exception
                self.assertIsInstance(e, profkit.Error)
                self.assertEqual(e.kind, kind)
                self.assertEqual(e.filename, filename)
        self.assertTrue(issubclass(profkit.ProfileNotFoundError, FileNotFoundError))
        self.assertEqual(os.listdir(self.dir.name).count("missing.ini"), 0)
        import pickle

        again = pickle.loads(pickle.dumps(caught.exception))
        self.assertIs(type(again), profkit.ProfileInUseError)
        self.assertEqual((str(again), again.filename), (str(e), e.filename))

    def test_a_message_with_a_code_page_name_still_raises_the_error(self):
        with profkit.open(self.path, edit=True) as p:
            p["Café"]["raw"] = b"ab"  # no NUL: not text
            with self.assertRaises(profkit.Error) as caught:
                p.get_text("Café", "raw")
            self.assertIn("is not text", str(caught.exception))
            self.assertEqual(caught.exception.filename, self.path)

    def test_star_import_leaves_the_builtin_open(self):
        scope = {}
        exec("from profkit import *", scope)
        self.assertNotIn("open", scope)
        self.assertIn("Profile", scope)


class TransactionObjectTest(Fixture):
    def test_commit_rollback_and_no_nesting(self):
        with profkit.open(self.path, edit=True) as p:
            p["A"]["k"] = "old"
            before = self.read_bytes()
            t = p.transaction()
            p["A"]["k"] = "new"
            self.assertEqual(t.pending, 1)
            with self.assertRaises(profkit.Error) as caught:
                p.transaction()
            self.assertIn("already open", str(caught.exception))
            t.rollback()
            self.assertFalse(t.active)
            self.assertEqual(self.read_bytes(), before)
            t.rollback()  # once ended, nothing more happens
            t = p.transaction()
            p["B"]["k"] = "added"
            t.commit()
            self.assertEqual(p["B"]["k"], b"added\0")
            with self.assertRaises(profkit.Error):
                t.commit()
            with p.transaction() as t:
                p["C"]["k"] = "c"
                t.rollback()  # ended inside the block: leaving it writes nothing
            self.assertNotIn("C", p)
            self.assertIn("ended", repr(t))


    def test_reads_inside_see_the_transactions_own_writes(self):
        with profkit.open(self.path, edit=True) as p:
            p["A"]["k"] = "old"
            before = self.read_bytes()
            with p.transaction() as t:
                p["T"]["a"] = "1"
                self.assertIn("T", p)
                self.assertEqual(p["T"]["a"], b"1\0")
                del p["A"]["k"]
                self.assertNotIn("A", p)
                self.assertEqual(list(p), ["T"])
                self.assertEqual(self.read_bytes(), before)  # nothing written yet
                t.rollback()
            self.assertEqual(list(p), ["A"])
            self.assertNotIn("T", p)


class ForkTest(Fixture):
    def test_a_child_cannot_use_the_parents_profile(self):
        with profkit.open(self.path, edit=True) as p:
            p["A"]["k"] = "parent"
            read, write = os.pipe()
            pid = os.fork()
            if pid == 0:  # the child: every call refused, nothing written
                os.close(read)
                outcome = b"wrote"
                try:
                    p["A"]["k"] = "child"
                except profkit.Error as e:
                    outcome = b"refused" if b"fork" in str(e).encode() else b"other"
                os.write(write, outcome)
                os._exit(0)
            os.close(write)
            outcome = os.read(read, 100)
            os.close(read)
            os.waitpid(pid, 0)
            self.assertEqual(outcome, b"refused")
            self.assertEqual(p["A"]["k"], b"parent\0")
            p["A"]["k"] = "after"
        with profkit.open(self.path) as p:
            self.assertEqual(p["A"]["k"], b"after\0")


class PresentationTest(Fixture):
    def test_repr_and_closed(self):
        p = profkit.open(self.path, edit=True)
        self.assertFalse(p.closed)
        self.assertEqual(repr(p), "<profkit.Profile %r mode='edit' open>" % self.path)
        self.assertEqual(repr(p["A"]), "<profkit.Application 'A' of %r>" % self.path)
        p.close()
        self.assertTrue(p.closed)
        self.assertIn("closed", repr(p))
        p.close()
        with self.assertRaises(profkit.Error):
            list(p)

    def test_typing_files_are_in_the_package(self):
        here = os.path.dirname(profkit.__file__)
        for name in ("py.typed", "__init__.pyi", "_profkit.pyi"):
            self.assertTrue(os.path.exists(os.path.join(here, name)), name)
        import inspect

        self.assertIn("app", profkit._profkit.Profile.get.__doc__)


if __name__ == "__main__":
    unittest.main()

"""The Python package against the standard library's stores doing the same work, rounds
alternating, medians reported as ratios (profkit / anchor; below 1.0 profkit is faster).

  write:   10,000 keys in 100 applications written in one transaction, against sqlite3
           inserting the same rows in one transaction and dbm.gnu storing them
  read:    every key and value read back (for app, keys in p.items(): for k, v in
           keys.items()), against one SELECT of every row and dbm.gnu's keys and gets
  get:     one key read 10,000 times (p[app][key]), against dbm.gnu's get
  in:      an application tested with `in`, in microseconds
  linear:  read-all of 1,000 applications x 10 keys against 100 x 100

  PYTHONPATH=BUILD/python python3 mapping_bench.py [ROUNDS]
"""

import dbm.gnu
import os
import sqlite3
import statistics
import sys
import tempfile
import time

import profkit

ROUNDS = int(sys.argv[1]) if len(sys.argv) > 1 else 9


def rows(apps, keys):
    return [("app%d" % a, "key%d" % k, "value %d %d" % (a, k)) for a in range(apps) for k in range(keys)]


def timed(f):
    t = time.perf_counter()
    f()
    return time.perf_counter() - t


def main():
    work = tempfile.mkdtemp(dir=os.environ.get("BENCH_DIR"))
    data = rows(100, 100)
    results = {}

    def profkit_write(path, data=data):
        if os.path.exists(path):
            os.unlink(path)
        with profkit.open(path, edit=True) as p:
            with p.transaction():
                for a, k, v in data:
                    p[a][k] = v

    def sqlite_write(path, data=data):
        if os.path.exists(path):
            os.unlink(path)
        db = sqlite3.connect(path)
        db.execute("create table t (app text, key text, value blob, primary key (app, key))")
        with db:
            for a, k, v in data:
                db.execute("insert or replace into t values (?, ?, ?)", (a, k, (v + "\0").encode("cp850")))
        db.close()

    def gdbm_write(path, data=data):
        if os.path.exists(path):
            os.unlink(path)
        with dbm.gnu.open(path, "nf") as db:
            for a, k, v in data:
                db[(a + "\0" + k).encode("cp850")] = (v + "\0").encode("cp850")
            db.sync()

    def profkit_read(path):
        n = 0
        with profkit.open(path) as p:
            for a, app in p.items():
                for k, v in app.items():
                    n += len(v)
        return n

    def sqlite_read(path):
        n = 0
        db = sqlite3.connect(path)
        for a, k, v in db.execute("select app, key, value from t order by rowid"):
            n += len(v)
        db.close()
        return n

    def gdbm_read(path):
        n = 0
        with dbm.gnu.open(path, "r") as db:
            for key in db.keys():
                n += len(db[key])
        return n

    pk, sq, gd = (os.path.join(work, n) for n in ("p.ini", "t.db", "t.gdbm"))
    samples = {name: [] for name in ("pw", "sw", "gw", "pr", "sr", "gr", "pg", "gg", "pin", "lin_small", "lin_big")}
    profkit_write(pk)
    small = os.path.join(work, "small.ini")
    profkit_write(small, rows(1000, 10))
    for _ in range(ROUNDS):
        samples["pw"].append(timed(lambda: profkit_write(pk)))
        samples["sw"].append(timed(lambda: sqlite_write(sq)))
        samples["gw"].append(timed(lambda: gdbm_write(gd)))
        samples["pr"].append(timed(lambda: profkit_read(pk)))
        samples["sr"].append(timed(lambda: sqlite_read(sq)))
        samples["gr"].append(timed(lambda: gdbm_read(gd)))
        with profkit.open(pk) as p, dbm.gnu.open(gd, "r") as db:
            key = "app57\0key42".encode("cp850")
            samples["pg"].append(timed(lambda: [p["app57"]["key42"] for _ in range(10000)]) / 10000)
            samples["gg"].append(timed(lambda: [db[key] for _ in range(10000)]) / 10000)
            samples["pin"].append(timed(lambda: ["app57" in p for _ in range(10000)]) / 10000)
        samples["lin_small"].append(timed(lambda: profkit_read(small)))
        samples["lin_big"].append(timed(lambda: profkit_read(pk)))
    m = {k: statistics.median(v) for k, v in samples.items()}
    print("write all, one transaction: profkit/sqlite3 %.2f  profkit/dbm.gnu %.2f  (%.1f ms)" % (m["pw"] / m["sw"], m["pw"] / m["gw"], m["pw"] * 1e3))
    print("read all:                   profkit/sqlite3 %.2f  profkit/dbm.gnu %.2f  (%.1f ms)" % (m["pr"] / m["sr"], m["pr"] / m["gr"], m["pr"] * 1e3))
    print("one key get:                profkit/dbm.gnu %.2f  (%.2f us)" % (m["pg"] / m["gg"], m["pg"] * 1e6))
    print("'app57' in p:               %.2f us" % (m["pin"] * 1e6))
    print("read all 1,000 x 10 / 100 x 100: %.2f" % (m["lin_small"] / m["lin_big"]))


main()

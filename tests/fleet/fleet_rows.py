#!/usr/bin/env python3
"""Day record fixtures for the fleet tests.

    fleet_rows.py make HOME SEED [N]  record files for the units of users_two.sys (N days each)
    fleet_rows.py rows HOME           every day row as the server should hold it
    fleet_rows.py touch FILE SEED [N] changes N random records' seconds
"""
import os
import random
import struct
import sys

UNITS = [("personal", "Taro", "Taro"), ("personal", "山田", "山田"), ("group", "ｼｽﾃﾑ", ""),
         ("public", "", "")]


def path(home, kind, unit):
    if kind == "public":
        return os.path.join(home, "Public", "Kalvo.KVD")
    return os.path.join(home, "Personal" if kind == "personal" else "Group", unit, "Kalvo.KVD")


def record(rng, year, month, day):
    hours = [rng.choice((0, 0, rng.randint(1, 3600))) for _ in range(24)]
    return struct.pack("<ih24h6i", sum(hours), rng.randint(0, 9), *hours, year, month, day,
                       rng.randint(0, 23), rng.randint(0, 59), 0)


def make(home, seed, count=None):
    rng = random.Random(seed)
    for kind, unit, _ in UNITS:
        p = path(home, kind, unit)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        if count:
            days = [(y, m, d) for y in range(1990, 2060) for m in range(1, 13)
                    for d in range(1, 29)][:count]
        else:
            days = sorted({(rng.choice((2023, 2024, 2025)), rng.randint(1, 12),
                            rng.randint(1, 28)) for _ in range(rng.randint(20, 60))})
        data = b"".join(record(rng, *d) for d in days)
        # A day twice, as before a merge.
        data += record(rng, *days[0])
        with open(p, "wb") as f:
            f.write(data)


def rows(home):
    for kind, unit, user in UNITS:
        p = path(home, kind, unit)
        if not os.path.exists(p):
            continue
        data = open(p, "rb").read()
        seen = {}
        for i in range(len(data) // 78):
            f = struct.unpack("<ih24h6i", data[i * 78:(i + 1) * 78])
            date = f[26:29]
            seq = seen.get(date, 0)
            seen[date] = seq + 1
            fields = [kind, unit, user, *date, seq, f[0], f[1], *f[2:26]]
            print(",".join(str(x) for x in fields))


def touch(file, seed, count=1):
    rng = random.Random(seed)
    data = bytearray(open(file, "rb").read())
    for _ in range(count):
        touch_one(rng, data)
    with open(file, "wb") as out:
        out.write(data)


def touch_one(rng, data):
    i = rng.randrange(len(data) // 78)
    f = list(struct.unpack("<ih24h6i", data[i * 78:(i + 1) * 78]))
    f[2] = (f[2] + 1) % 3600
    f[0] = sum(f[2:26])
    data[i * 78:(i + 1) * 78] = struct.pack("<ih24h6i", *f)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]) if len(sys.argv) > 4 else None)
    elif sys.argv[1] == "rows":
        rows(sys.argv[2])
    else:
        touch(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]) if len(sys.argv) > 4 else 1)

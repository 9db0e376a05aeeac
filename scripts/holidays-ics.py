#!/usr/bin/env python3
"""Makes data/holidays/<year>.ics from the published arrangements in the npm package chinese-days.

The package carries the State Council's holiday notices as JSON, one file per year, a date per
line: the days off and the adjusted working days. Each run of consecutive days off of one holiday
becomes one all-day event, each adjusted working day an event of its own, marked both ways the
program reads: X-APPLE-SPECIAL-DAY and a summary ending in "(休)" or "(班)".

Run once when a new notice is out; the program never fetches anything. With no argument the pinned
version is fetched with `npm pack` into a temporary folder; or give the unpacked package folder.
Usage: scripts/holidays-ics.py [path/to/package] [first-year last-year]
"""
import datetime
import json
import pathlib
import subprocess
import sys
import tarfile
import tempfile

PACKAGE = "chinese-days@1.5.7"
FIRST_YEAR, LAST_YEAR = 2022, 2026
OUT = pathlib.Path(__file__).resolve().parent.parent / "data" / "holidays"
# A fixed stamp, so that a second run makes the same bytes.
STAMP = "20260101T000000Z"


def fold(line):
    """RFC 5545 lines are at most 75 octets; longer ones go on with a leading blank."""
    raw = line.encode()
    out = []
    while len(raw) > 75:
        cut = 75 if not out else 74
        while cut and (raw[cut] & 0xC0) == 0x80:  # never inside a UTF-8 sequence
            cut -= 1
        out.append(raw[:cut])
        raw = raw[cut:]
    out.append(raw)
    return b"\r\n ".join(out).decode() + "\r\n"


def event(uid, first, days, summary, kind):
    end = first + datetime.timedelta(days=days)
    return [
        "BEGIN:VEVENT",
        f"UID:{uid}@tarvo",
        f"DTSTAMP:{STAMP}",
        f"DTSTART;VALUE=DATE:{first:%Y%m%d}",
        f"DTEND;VALUE=DATE:{end:%Y%m%d}",
        f"SUMMARY:{summary}",
        f"X-APPLE-SPECIAL-DAY:{kind}",
        "TRANSP:TRANSPARENT",
        "END:VEVENT",
    ]


def holiday_name(value):
    # "Spring Festival,春节,4": English name, Chinese name, length of the holiday.
    parts = value.split(",")
    return parts[1] if len(parts) > 1 else parts[0]


def calendar(year, data):
    lines = [
        "BEGIN:VCALENDAR",
        "VERSION:2.0",
        "PRODID:-//tarvo//holidays//ZH",
        "CALSCALE:GREGORIAN",
        f"X-WR-CALNAME:{year}年中国法定节假日",
        f"X-WR-CALDESC:国务院办公厅{year}年部分节假日安排的通知；数据来自 npm 包 {PACKAGE}（MIT）",
    ]
    days_off = sorted((datetime.date.fromisoformat(d), holiday_name(v)) for d, v in data["holidays"].items())
    runs = []  # [first, count, name]
    for day, name in days_off:
        if runs and runs[-1][2] == name and runs[-1][0] + datetime.timedelta(days=runs[-1][1]) == day:
            runs[-1][1] += 1
        else:
            runs.append([day, 1, name])
    for first, count, name in runs:
        lines += event(f"{first:%Y%m%d}-off", first, count, f"{name}(休)", "WORK-HOLIDAY")
    for d, v in sorted(data["workdays"].items()):
        day = datetime.date.fromisoformat(d)
        lines += event(f"{day:%Y%m%d}-work", day, 1, f"{holiday_name(v)}(班)", "ALTERNATE-WORKDAY")
    lines.append("END:VCALENDAR")
    return "".join(fold(line) for line in lines)


def main():
    args = sys.argv[1:]
    years = range(FIRST_YEAR, LAST_YEAR + 1)
    if len(args) in (2, 3):
        years = range(int(args[-2]), int(args[-1]) + 1)
        args = args[:-2]
    with tempfile.TemporaryDirectory() as tmp:
        if args:
            package = pathlib.Path(args[0])
        else:
            name = subprocess.run(["npm", "pack", PACKAGE, "--silent"], cwd=tmp, check=True,
                                  capture_output=True, text=True).stdout.strip().splitlines()[-1]
            with tarfile.open(pathlib.Path(tmp) / name) as archive:
                archive.extractall(tmp, filter="data")
            package = pathlib.Path(tmp) / "package"
        OUT.mkdir(parents=True, exist_ok=True)
        for year in years:
            data = json.loads((package / "dist" / "years" / f"{year}.json").read_text(encoding="utf-8"))
            (OUT / f"{year}.ics").write_bytes(calendar(year, data).encode())
            print(f"{OUT / f'{year}.ics'}: {len(data['holidays'])} days off, {len(data['workdays'])} working days")


if __name__ == "__main__":
    main()

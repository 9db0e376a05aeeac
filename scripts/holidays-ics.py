#!/usr/bin/env python3
"""Makes data/holidays/<year>.ics from the State Council's published holiday arrangements.

Two sources. The npm package chinese-days carries the notices up to 2026 as JSON, one file per
year, a date per line: the days off and the adjusted working days. A notice the package does not
have yet is typed in as data/arrangements/<year>.tsv: its first comment line names the notice,
then one line per holiday, tab-separated: name, first and last day off (both included, ISO dates)
and the adjusted working days, comma-separated, maybe empty. A year with such a file is made from
it, never from the package.

Each run of consecutive days off of one holiday becomes one all-day event, each adjusted working
day an event of its own, marked both ways the program reads: X-APPLE-SPECIAL-DAY and a summary
ending in "(休)" or "(班)". The bytes depend only on the data, so a second run changes nothing.

Run once when a new notice is out; the program never fetches anything. With no argument it makes
2022 to 2026 from the package and every year of data/arrangements/; the pinned package version is
fetched with `npm pack` into a temporary folder (only when a year needs it), or give the unpacked
package folder. Given a first and a last year, it makes only the years from one to the other.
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
ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "data" / "holidays"
ARRANGEMENTS = ROOT / "data" / "arrangements"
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


def text(value):
    """An iCalendar TEXT value: backslash, semicolon and comma are escaped."""
    return value.replace("\\", "\\\\").replace(";", "\\;").replace(",", "\\,")


def holiday_name(value):
    # "Spring Festival,春节,4": English name, Chinese name, length of the holiday.
    parts = value.split(",")
    return parts[1] if len(parts) > 1 else parts[0]


def from_package(data):
    """Breaks [first, count, name] and working days (day, name) from one year's JSON."""
    days_off = sorted((datetime.date.fromisoformat(d), holiday_name(v)) for d, v in data["holidays"].items())
    breaks = []
    for day, name in days_off:
        if breaks and breaks[-1][2] == name and breaks[-1][0] + datetime.timedelta(days=breaks[-1][1]) == day:
            breaks[-1][1] += 1
        else:
            breaks.append([day, 1, name])
    workdays = [(datetime.date.fromisoformat(d), holiday_name(v)) for d, v in sorted(data["workdays"].items())]
    return breaks, workdays


def from_arrangement(path):
    """The notice's name, breaks and working days from a data/arrangements/<year>.tsv file.

    Anything malformed stops the run: a calendar with a wrong day is worse than none.
    """
    notice, breaks, workdays = None, [], []
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        where = f"{path}:{number}"
        if line.startswith("#"):
            if notice is None:
                notice = line.lstrip("#").strip().rstrip("。")
            continue
        if not line.strip():
            continue
        fields = line.split("\t")
        if len(fields) not in (3, 4) or not fields[0].strip():
            sys.exit(f"{where}: want name, first day off, last day off, working days: {line!r}")
        name = fields[0].strip()
        try:
            first, last = (datetime.date.fromisoformat(f.strip()) for f in fields[1:3])
            work = [datetime.date.fromisoformat(d.strip()) for d in (fields[3] if len(fields) == 4 else "").split(",")
                    if d.strip()]
        except ValueError as error:
            sys.exit(f"{where}: {error}")
        if last < first:
            sys.exit(f"{where}: the last day off {last} is before the first {first}")
        breaks.append([first, (last - first).days + 1, name])
        workdays += [(day, name) for day in work]
    if not notice:
        sys.exit(f"{path}: the first comment line should name the notice")
    if not breaks:
        sys.exit(f"{path}: no holiday in it")
    breaks.sort()
    workdays.sort()
    off = {first + datetime.timedelta(days=i) for first, count, _ in breaks for i in range(count)}
    for day, name in workdays:
        if day in off:
            sys.exit(f"{path}: {day} is both a day off and a working day ({name})")
    if len(off) != sum(count for _, count, _ in breaks):
        sys.exit(f"{path}: two holidays share a day off")
    return notice, breaks, workdays


def calendar(year, description, breaks, workdays):
    lines = [
        "BEGIN:VCALENDAR",
        "VERSION:2.0",
        "PRODID:-//tarvo//holidays//ZH",
        "CALSCALE:GREGORIAN",
        f"X-WR-CALNAME:{year}年中国法定节假日",
        f"X-WR-CALDESC:{text(description)}",
    ]
    for first, count, name in breaks:
        lines += event(f"{first:%Y%m%d}-off", first, count, text(f"{name}(休)"), "WORK-HOLIDAY")
    for day, name in workdays:
        lines += event(f"{day:%Y%m%d}-work", day, 1, text(f"{name}(班)"), "ALTERNATE-WORKDAY")
    lines.append("END:VCALENDAR")
    return "".join(fold(line) for line in lines)


def write(year, description, breaks, workdays):
    path = OUT / f"{year}.ics"
    path.write_bytes(calendar(year, description, breaks, workdays).encode())
    days_off = sum(count for _, count, _ in breaks)
    print(f"{path}: {days_off} days off, {len(workdays)} working days")


def main():
    args = sys.argv[1:]
    arranged = {int(p.stem): p for p in sorted(ARRANGEMENTS.glob("*.tsv")) if p.stem.isdigit()}
    years = sorted(set(range(FIRST_YEAR, LAST_YEAR + 1)) | set(arranged))
    if len(args) in (2, 3):
        years = range(int(args[-2]), int(args[-1]) + 1)
        args = args[:-2]
    from_npm = [year for year in years if year not in arranged]
    OUT.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        if args:
            package = pathlib.Path(args[0])
        elif from_npm:
            name = subprocess.run(["npm", "pack", PACKAGE, "--silent"], cwd=tmp, check=True,
                                  capture_output=True, text=True).stdout.strip().splitlines()[-1]
            with tarfile.open(pathlib.Path(tmp) / name) as archive:
                archive.extractall(tmp, filter="data")
            package = pathlib.Path(tmp) / "package"
        for year in years:
            if year in arranged:
                notice, breaks, workdays = from_arrangement(arranged[year])
                write(year, f"{notice}；数据来自 data/arrangements/{year}.tsv", breaks, workdays)
                continue
            data = json.loads((package / "dist" / "years" / f"{year}.json").read_text(encoding="utf-8"))
            description = f"国务院办公厅{year}年部分节假日安排的通知；数据来自 npm 包 {PACKAGE}（MIT）"
            write(year, description, *from_package(data))


if __name__ == "__main__":
    main()

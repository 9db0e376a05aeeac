#!/usr/bin/env python3
"""Makes data/holidays/festival-dates.tsv: the Gregorian dates of the lunar holidays, 2025-2100.

For every year, tab-separated: the Spring Festival (1st day of the 1st lunar month), the Qingming
solar term, the Dragon Boat Festival (5th day of the 5th lunar month) and the Mid-Autumn Festival
(15th day of the 8th lunar month). The program reads these from the table instead of working
them out: a new moon near midnight can put a calendar computed on the fly a day off (ICU is, for
the lunar New Years of 2027 and 2030).

Each date is computed by two independent implementations, the npm packages chinese-days (tables
of lunar months, a formula for the solar terms) and lunar-javascript (astronomical), both pinned
and fetched with `npm pack` into a temporary folder; nothing is installed. The run stops, writing
nothing, if they disagree on any date but the one listed below, or miss a lunar New Year the
notices confirm. Every Qingming date is also checked against the sun's position computed here.
Usage: scripts/festival-dates.py   (needs node and npm)
"""
import datetime
import json
import math
import os
import pathlib
import subprocess
import sys
import tarfile
import tempfile

PACKAGES = {"chinese-days": "1.5.7", "lunar-javascript": "1.7.7"}
FIRST_YEAR, LAST_YEAR = 2025, 2100
OUT = pathlib.Path(__file__).resolve().parent.parent / "data" / "holidays" / "festival-dates.tsv"
COLUMNS = ("spring_festival", "qingming", "dragon_boat", "mid_autumn")
# Lunar New Years as published; the State Council's 2027 notice confirms the first.
KNOWN_NEW_YEARS = {2027: "2027-02-06", 2028: "2028-01-26", 2029: "2029-02-13", 2030: "2030-02-03"}
# The one place the packages part: chinese-days' solar-term formula has no correction for 2100's
# Qingming, which falls at 00:43 Beijing time on 5 April. lunar-javascript's date is taken there,
# and only if the sun's position below agrees; any other disagreement still stops the run.
# (year, column): (chinese-days, lunar-javascript)
KNOWN_DISAGREEMENTS = {(2100, "qingming"): ("2100-04-04", "2100-04-05")}

# Prints {"chinese-days": {year: [4 dates]}, "lunar-javascript": {...}} for the years asked.
COMPUTE = r"""
const [chineseDaysDir, lunarDir, first, last] = process.argv.slice(2);
const cd = require(chineseDaysDir);
const { Lunar, Solar } = require(lunarDir);
const iso = (y, m, d) => `${y}-${String(m).padStart(2, "0")}-${String(d).padStart(2, "0")}`;
const out = { "chinese-days": {}, "lunar-javascript": {} };
for (let y = Number(first); y <= Number(last); y++) {
  // getSolarDateFromLunar gives the ordinary month's day as .date (a leap month's as leapMonthDate).
  const lunar = (m, d) => cd.getSolarDateFromLunar(iso(y, m, d)).date;
  const terms = cd.getSolarTerms(iso(y, 3, 20), iso(y, 4, 30)).filter(t => t.term === "pure_brightness");
  out["chinese-days"][y] = [lunar(1, 1), terms.length === 1 ? terms[0].date : null, lunar(5, 5), lunar(8, 15)];

  const solar = (m, d) => Lunar.fromYmd(y, m, d).getSolar().toYmd();
  let qingming = null;
  for (let d = 1; d <= 10; d++) {
    if (Solar.fromYmd(y, 4, d).getLunar().getJieQi() === "清明") qingming = iso(y, 4, d);
  }
  out["lunar-javascript"][y] = [solar(1, 1), qingming, solar(5, 5), solar(8, 15)];
}
process.stdout.write(JSON.stringify(out));
"""


def qingming_by_sun(year):
    """The Beijing date on which the sun's apparent longitude reaches 15 degrees.

    The low-accuracy solar position of Meeus, Astronomical Algorithms, ch. 25, and Espenak and
    Meeus's polynomials for delta T. It is off by a quarter of an hour at most, so only a term
    within minutes of midnight could land on another day; for 2025-2100 it gives lunar-javascript's
    date every year, 2100 included.
    """
    def longitude(jde):
        t = (jde - 2451545.0) / 36525
        mean = 280.46646 + 36000.76983 * t + 0.0003032 * t * t
        anomaly = math.radians(357.52911 + 35999.05029 * t - 0.0001537 * t * t)
        centre = ((1.914602 - 0.004817 * t - 0.000014 * t * t) * math.sin(anomaly)
                  + (0.019993 - 0.000101 * t) * math.sin(2 * anomaly) + 0.000289 * math.sin(3 * anomaly))
        node = math.radians(125.04 - 1934.136 * t)
        return (mean + centre - 0.00569 - 0.00478 * math.sin(node)) % 360

    epoch = datetime.date(year, 3, 30)
    low = epoch.toordinal() - datetime.date(2000, 1, 1).toordinal() + 2451544.5  # JD of 0h on 30 March
    high = low + 15
    for _ in range(50):
        middle = (low + high) / 2
        if (longitude(middle) - 15 + 180) % 360 - 180 < 0:
            low = middle
        else:
            high = middle
    u = (year - 1820) / 100
    delta_t = (62.92 + 0.32217 * (year - 2000) + 0.005589 * (year - 2000) ** 2 if year < 2050
           else -20 + 32 * u * u - 0.5628 * (2150 - year))  # TT - UT, seconds
    beijing = low - delta_t / 86400 + 8 / 24 + 0.5  # days since JD 0 at Beijing midnight
    return datetime.date.fromordinal(math.floor(beijing) - 1721425).isoformat()


def fetch(name, version, tmp):
    """The package's folder, unpacked from `npm pack` in tmp."""
    packed = subprocess.run(["npm", "pack", f"{name}@{version}", "--silent"], cwd=tmp, check=True,
                            capture_output=True, text=True).stdout.strip().splitlines()[-1]
    folder = pathlib.Path(tmp) / name
    with tarfile.open(pathlib.Path(tmp) / packed) as archive:
        archive.extractall(folder, filter="data")
    return folder / "package"


def main():
    with tempfile.TemporaryDirectory() as tmp:
        dirs = [str(fetch(name, version, tmp)) for name, version in PACKAGES.items()]
        # chinese-days reads "YYYY-MM-DD" as UTC midnight but formats with local time: west of
        # Greenwich every date would come out a day early.
        env = dict(os.environ, TZ="UTC")
        result = subprocess.run(["node", "-", *dirs, str(FIRST_YEAR), str(LAST_YEAR)], input=COMPUTE,
                                env=env, check=True, capture_output=True, text=True)
    dates = json.loads(result.stdout)
    a, b = (dates[name] for name in PACKAGES)
    problems = []
    rows = []
    for year in range(FIRST_YEAR, LAST_YEAR + 1):
        ours = list(a[str(year)]) if str(year) in a else None  # a copy: a[...] is compared below
        theirs = b.get(str(year))
        if ours is None or theirs is None:
            problems.append(f"{year}: missing: chinese-days {ours}, lunar-javascript {theirs}")
            continue
        for i, column in enumerate(COLUMNS):
            if ours[i] == theirs[i]:
                continue
            if KNOWN_DISAGREEMENTS.get((year, column)) == (ours[i], theirs[i]):
                ours[i] = theirs[i]
            else:
                problems.append(f"{year} {column}: chinese-days {ours[i]}, lunar-javascript {theirs[i]}")
        if ours != theirs:
            continue
        if ours[1] != qingming_by_sun(year):
            problems.append(f"{year}: Qingming {ours[1]}, by the sun's position {qingming_by_sun(year)}")
        if None in ours or ours != sorted(ours) or any(not d.startswith(f"{year}-") for d in ours):
            problems.append(f"{year}: not four dates in order within the year: {ours}")
            continue
        if year in KNOWN_NEW_YEARS and ours[0] != KNOWN_NEW_YEARS[year]:
            problems.append(f"{year}: lunar New Year {ours[0]}, published {KNOWN_NEW_YEARS[year]}")
        rows.append("\t".join([str(year), *ours]))
    for year, column in KNOWN_DISAGREEMENTS:
        i = COLUMNS.index(column)
        if a[str(year)][i] == b[str(year)][i]:
            problems.append(f"{year} {column}: the packages now agree; update KNOWN_DISAGREEMENTS")
    if problems:
        sys.exit("festival dates not written:\n  " + "\n  ".join(problems))
    versions = " and ".join(f"{name} {version} (MIT)" for name, version in PACKAGES.items())
    lines = [
        f"# Gregorian dates of the lunar New Year, the Qingming solar term, the Dragon Boat and the "
        f"Mid-Autumn Festival, {FIRST_YEAR}-{LAST_YEAR}; computed with the npm packages {versions}, "
        f"which agree on every date but Qingming 2100 (chinese-days 2100-04-04; the solar term falls at "
        f"00:43 Beijing time on 2100-04-05, as lunar-javascript and the sun's position say); "
        f"made by python3 scripts/festival-dates.py",
        "# year\t" + "\t".join(COLUMNS),
        *rows,
    ]
    OUT.write_text("\n".join(lines) + "\n", encoding="utf-8", newline="\n")
    print(f"{OUT}: {len(rows)} years")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the stand-in service's two line catalogues (dynamic-lines.tsv and
static-lines.tsv) next to this script. The output is fixed by the seed, so running
it again gives the same files; edit the tables below and run it to change them.

With --lines N --out DIR it writes a data folder for a large catalogue instead:
the accounts and static lines of this folder and N dynamic lines, each with a
city name and a host of its own, as a real service sends them (the memory
measurement of scripts/measure-line-memory)."""
import argparse
import random
import shutil
from pathlib import Path

# Province-level divisions with a short code and their main cities with codes.
PROVINCES = [
    ("北京", "bj", [("北京", "bj")]),
    ("天津", "tj", [("天津", "tj")]),
    ("上海", "sh", [("上海", "sh")]),
    ("重庆", "cq", [("重庆", "cq")]),
    ("河北", "he", [("石家庄", "sjz"), ("保定", "bd"), ("唐山", "ts"), ("邯郸", "hd")]),
    ("山西", "sx", [("太原", "ty"), ("大同", "dt"), ("运城", "yc")]),
    ("内蒙古", "nm", [("呼和浩特", "hhht"), ("包头", "bt"), ("赤峰", "cf")]),
    ("辽宁", "ln", [("沈阳", "sy"), ("大连", "dl"), ("鞍山", "as")]),
    ("吉林", "jl", [("长春", "cc"), ("吉林", "jl")]),
    ("黑龙江", "hl", [("哈尔滨", "hrb"), ("大庆", "dq"), ("齐齐哈尔", "qqhe")]),
    ("江苏", "js", [("南京", "nj"), ("苏州", "suz"), ("无锡", "wx"), ("徐州", "xz"), ("常州", "cz")]),
    ("浙江", "zj", [("杭州", "hz"), ("宁波", "nb"), ("温州", "wz"), ("金华", "jh"), ("绍兴", "sx")]),
    ("安徽", "ah", [("合肥", "hf"), ("芜湖", "wh"), ("蚌埠", "bb")]),
    ("福建", "fj", [("福州", "fz"), ("厦门", "xm"), ("泉州", "qz")]),
    ("江西", "jx", [("南昌", "nc"), ("赣州", "gz"), ("九江", "jj")]),
    ("山东", "sd", [("济南", "jn"), ("青岛", "qd"), ("烟台", "yt"), ("潍坊", "wf"), ("临沂", "ly")]),
    ("河南", "ha", [("郑州", "zz"), ("洛阳", "ly"), ("南阳", "ny"), ("新乡", "xx")]),
    ("湖北", "hb", [("武汉", "wh"), ("宜昌", "yc"), ("襄阳", "xy")]),
    ("湖南", "hn", [("长沙", "cs"), ("株洲", "zz"), ("衡阳", "hy"), ("岳阳", "yy")]),
    ("广东", "gd", [("广州", "gz"), ("深圳", "sz"), ("东莞", "dg"), ("佛山", "fs"), ("珠海", "zh"), ("汕头", "st")]),
    ("广西", "gx", [("南宁", "nn"), ("柳州", "lz"), ("桂林", "gl")]),
    ("海南", "hi", [("海口", "hk"), ("三亚", "sy")]),
    ("四川", "sc", [("成都", "cd"), ("绵阳", "my"), ("南充", "nc")]),
    ("贵州", "gz", [("贵阳", "gy"), ("遵义", "zy")]),
    ("云南", "yn", [("昆明", "km"), ("曲靖", "qj"), ("大理", "dl")]),
    ("西藏", "xz", [("拉萨", "ls")]),
    ("陕西", "sn", [("西安", "xa"), ("宝鸡", "bj"), ("咸阳", "xy")]),
    ("甘肃", "gs", [("兰州", "lz"), ("天水", "ts")]),
    ("青海", "qh", [("西宁", "xn")]),
    ("宁夏", "nx", [("银川", "yc")]),
    ("新疆", "xj", [("乌鲁木齐", "wlmq"), ("克拉玛依", "klmy")]),
    ("台湾", "tw", [("台北", "tb")]),
    ("香港", "hk", [("香港", "hk")]),
    ("澳门", "mo", [("澳门", "mo")]),
]
CARRIERS = [("电信", "ct"), ("联通", "cu"), ("移动", "cm")]
DOMAIN_TAIL = ".lines.tamsor.example"


def line_status(rng):
    """Mostly normal; a few faulty (1 or 7) and a few abandoned (-1)."""
    roll = rng.random()
    if roll < 0.03:
        return -1
    if roll < 0.06:
        return rng.choice([1, 7])
    return 0


def domain_case(rng, domain):
    """A few domains arrive in upper case, as some operators type them."""
    return domain.upper() if rng.random() < 0.03 else domain


def dynamic_lines(rng):
    rows = []
    for province, pcode, cities in PROVINCES:
        for index, (city, ccode) in enumerate(cities):
            big = index == 0
            for isp, icode in CARRIERS:
                for n in range(1, rng.randint(2, 4) if big else rng.randint(1, 2) + 1):
                    domain = f"{pcode}-{ccode}-{icode}{n}{DOMAIN_TAIL}"
                    rows.append((province, city, domain_case(rng, domain), isp, line_status(rng)))
    return rows


def static_lines(rng):
    rows = []
    ranges = ["203.0.113.", "198.51.100."]
    picks = rng.sample([(p, pc, c, cc) for p, pc, cities in PROVINCES for c, cc in cities], 36)
    for n, (province, pcode, city, ccode) in enumerate(picks):
        isp, icode = CARRIERS[n % 3]
        ip = ranges[n % 2] + str(10 + n)
        domain = f"st-{pcode}-{ccode}-{icode}{n % 3 + 1}{DOMAIN_TAIL}"
        rows.append((province, city, domain_case(rng, domain), isp, line_status(rng), ip))
    return rows


def write(path, header, rows):
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(header + "\n")
        for row in rows:
            out.write("\t".join(str(field) for field in row) + "\n")


# Characters of place names and the endings of a place's name, as the
# benchmarks' generator (bench/catalogue_text.h) uses them.
PLACE_CHARACTERS = "安宁平阳山江河湖海城东西南北中新华兴龙凤泉水石林丰清永昌吉乐福寿长明德建成兰桂云金宝鹤台桥港湾岭川溪源田庄坪塘"
PLACE_ENDINGS = "市县区镇"


def place_name(index):
    """A name of its own for each index, scattered so that neighbours share no beginning."""
    count = len(PLACE_CHARACTERS)
    names = count ** 3
    number = (index % names) * 7919 % names
    name = ""
    for _ in range(3):
        name += PLACE_CHARACTERS[number % count]
        number //= count
    if index >= names:
        name += PLACE_CHARACTERS[(index // names - 1) % count]
    return name + PLACE_ENDINGS[index % len(PLACE_ENDINGS)]


def host_name(index, pcode):
    digits = "0123456789abcdefghijklmnopqrstuvwxyz"
    number, place = index * 7919 + 1, ""
    while number:
        place += digits[number % 36]
        number //= 36
    return f"{pcode}-{place}-{CARRIERS[index % 3][1]}{DOMAIN_TAIL}"


def large_dynamic_lines(count):
    """Provinces interleaved, every city and host distinct, one line in a hundred faulty."""
    rows = []
    for index in range(count):
        province, pcode, _ = PROVINCES[index % len(PROVINCES)]
        rows.append((province, place_name(index), host_name(index, pcode),
                     CARRIERS[index % 3][0], 7 if index % 100 == 99 else 0))
    return rows


def main():
    here = Path(__file__).resolve().parent
    parser = argparse.ArgumentParser()
    parser.add_argument("--lines", type=int)
    parser.add_argument("--out", type=Path)
    options = parser.parse_args()
    if options.lines is not None:
        options.out.mkdir(parents=True, exist_ok=True)
        for name in ("accounts.tsv", "static-lines.tsv"):
            shutil.copyfile(here / name, options.out / name)
        write(options.out / "dynamic-lines.tsv", "# province\tcity\tdomain\tisp\tstatus",
              large_dynamic_lines(options.lines))
        return
    rng = random.Random(20240611)
    write(here / "dynamic-lines.tsv", "# province\tcity\tdomain\tisp\tstatus", dynamic_lines(rng))
    write(here / "static-lines.tsv", "# province\tcity\tdomain\tisp\tstatus\tip", static_lines(rng))


if __name__ == "__main__":
    main()

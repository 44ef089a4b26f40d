#!/usr/bin/env python3
"""Two builds of gvsp_receive_bench (a receiver before and after a change)
measured in one run: the two binaries take turns on the same machine, in an
order that changes between repeats, and the medians of each row are printed
side by side. Our receivers only, unless --with-aravis: then each build's run
also measures Aravis's two receivers (their before | after columns are the same
Aravis in the runs of either build). Needs root, as the benchmark.

    bench/gvsp/before-after.py BEFORE_BINARY AFTER_BINARY [--repeat N] [--with-aravis] [bench options...]
"""
import re
import statistics
import subprocess
import sys

RUN = re.compile(
    r"^\s*(\d+)\s+((?:lumo|aravis) [a-z ,]+?)\s+(\d+) frames\s+(\d+) incompl\s+(\d+) missed\s+([\d.]+) MB/s\s+"
    r"([\d.]+) complete fps\s+(\d+) lost pkts\s+(\d+) resend req\s+(\d+) kernel drops\s+([\d.]+) CPU s\s+"
    r"([\d.]+) CPU s/GB")
DETAIL = re.compile(
    r"^\s+(lumo [a-z ,]+?): (\d+) packets, ([\d.]+) % received in place, .* (\d+) of (\d+) frames written into")
CONTEXT = re.compile(r"^-- (\d+)-byte packets, frame rate (\d+), (.*)$")


def run(binary, args, aravis):
    """Rows of one bench run: (stream, size, rate, receiver) -> measures."""
    out = subprocess.run([binary, "--repeat", "1"] + ([] if aravis else ["--no-aravis"]) + args,
                         capture_output=True, text=True, check=True).stdout
    rows, context, detail = {}, None, None
    for line in out.splitlines():
        m = CONTEXT.match(line)
        if m:
            context = (m.group(3), int(m.group(1)), int(m.group(2)))
            continue
        m = DETAIL.match(line)
        if m:
            detail = (float(m.group(3)), int(m.group(4)), int(m.group(5)))
            continue
        m = RUN.match(line)
        if m and context:
            rows[context + (m.group(2),)] = {
                "MB/s": float(m.group(6)),
                "complete fps": float(m.group(7)),
                "incomplete": int(m.group(4)),
                "missed": int(m.group(5)),
                "CPU s/GB": float(m.group(12)),
                "% in place": detail[0] if detail else 0.0,
                "% into reader's buffer": 100.0 * detail[1] / detail[2] if detail and detail[2] else 0.0,
                "frames": int(m.group(3)),
            }
            detail = None
    return rows


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    before, after = sys.argv[1], sys.argv[2]
    rest = sys.argv[3:]
    repeat = 3
    if "--repeat" in rest:
        i = rest.index("--repeat")
        repeat = int(rest[i + 1])
        del rest[i:i + 2]
    aravis = "--with-aravis" in rest
    if aravis:
        rest.remove("--with-aravis")
    samples = {"before": [], "after": []}
    for rep in range(repeat):
        order = [("before", before), ("after", after)]
        if rep % 2:
            order.reverse()
        for name, binary in order:
            print(f"repeat {rep + 1}: {name}", file=sys.stderr, flush=True)
            samples[name].append(run(binary, rest, aravis))
    keys = sorted({k for s in samples["before"] + samples["after"] for k in s})
    measures = ["complete fps", "incomplete", "missed", "MB/s", "CPU s/GB", "% in place", "% into reader's buffer"]
    print(f"medians of {repeat} runs each, before | after")
    for key in keys:
        stream, size, rate, receiver = key
        cells = []
        for m in measures:
            pair = []
            for name in ("before", "after"):
                values = [s[key][m] for s in samples[name] if key in s]
                pair.append(statistics.median(values) if values else float("nan"))
            if m == "CPU s/GB":
                spread = []
                for name in ("before", "after"):
                    values = [s[key][m] for s in samples[name] if key in s]
                    spread.append(f"{min(values):.3f}-{max(values):.3f}" if values else "-")
                cells.append(f"{m} {pair[0]:.3f} | {pair[1]:.3f} (ranges {spread[0]} | {spread[1]})")
            else:
                cells.append(f"{m} {pair[0]:.1f} | {pair[1]:.1f}")
        print(f"{size:5d} B, {rate:3d} fps, {stream}, {receiver}:\n    " + "; ".join(cells))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Times whole-process runs side by side with hyperfine and prints one Markdown table.

Usage: report.py BUILD_DIR DATA_DIR [RUNS]

Run through bench/run.sh, which builds the programs and generates the data first.
Each group of commands is timed side by side, in rounds of hyperfine calls that run every command
of the group in turn, so its ratios compare runs made under the same conditions; peak memory is
the maximum resident set size from /usr/bin/time -v.
Outputs are written to /dev/shm when it is writable.
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile

PYTHON = "/usr/bin/python3"  # Debian's, for which the module is built


def hyperfine(commands, runs, warmup, rounds=5):
    """Median time of each command. The runs are made in rounds, each round timing every command
    in turn, so that a machine whose speed drifts over minutes favours none of them."""
    times = [[] for _ in commands]
    per_round = max(1, runs // rounds)
    for _ in range(rounds):
        with tempfile.NamedTemporaryFile(suffix=".json") as export:
            subprocess.run(["hyperfine", "-N", "--style", "none", "-w", str(warmup), "-r", str(per_round),
                            "--export-json", export.name] + commands,
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            with open(export.name) as f:
                results = json.load(f)["results"]
        for collected, result in zip(times, results):
            collected.extend(result["times"])
    return [statistics.median(t) for t in times]


def peak_rss_kib(command):
    done = subprocess.run(["/usr/bin/time", "-v"] + command.split(), stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True, check=True)
    for line in done.stderr.splitlines():
        if "Maximum resident set size" in line:
            return int(line.split(":")[1])
    raise RuntimeError("no peak memory reported for " + command)


def main(argv):
    build, data = argv[0], argv[1]
    runs = int(argv[2]) if len(argv) > 2 else 20
    pelorin = os.path.join(build, "decoder", "pelorin")
    vantrel = os.path.join(build, "encoder", "vantrel")
    pugi_parse = os.path.join(build, "bench", "pugi_parse")
    pugi_save = os.path.join(build, "bench", "pugi_save")
    # Outputs go to memory (tmpfs) where there is one: rewriting a file on a disk file system can
    # cost the writing process more than the conversion itself (ext4 starts writing back a file
    # that was truncated and written again when it is closed).
    scratch = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None
    out = tempfile.mkdtemp(prefix="abx-bench-", dir=scratch)

    def path(name):
        return os.path.join(data, name)

    def size(name):
        return os.path.getsize(path(name))

    rows = []  # (case, program, median s, ratio text, target text, met, rss text)

    def group(case, entries, reference, targets, memory=None):
        """entries: (label, command); targets: label -> (limit, text); memory: label -> (input, limit)."""
        medians = hyperfine([c for _, c in entries], runs, 2)
        ref = medians[reference]
        for (label, command), median in zip(entries, medians):
            ratio = median / ref
            limit, text = targets.get(label, (None, ""))
            met = "" if limit is None else ("yes" if ratio <= limit else "no")
            rss = ""
            if memory and label in memory:
                name, rss_limit = memory[label]
                kib = peak_rss_kib(command)
                factor = kib * 1024 / size(name)
                rss = f"{kib / 1024:.0f} MB = {factor:.2f}x input"
                if rss_limit is not None:
                    ok = kib * 1024 <= rss_limit * size(name) + 16 * 2**20
                    met = (met + ", " if met else "") + f"memory <= {rss_limit}x + 16 MB: {'yes' if ok else 'no'}"
            rows.append((case, label, median, f"{ratio:.2f}", text, met, rss))

    store_mb = size("store.xml") / 1e6
    nohuge = os.path.join(build, "bench", "nohugepages")
    # A copy of a file the size of the tool's output (pelorin) or of its input (vantrel) is the floor
    # that a conversion is measured against, beside the pugixml references.
    copy_target = os.path.join(out, "copy-output")
    subprocess.run([pelorin, path("store.abx"), f"{out}/store.xml"], check=True, stderr=subprocess.DEVNULL)
    same_size_as_output = f"{out}/store-as-output.xml"
    subprocess.run(["cp", f"{out}/store.xml", same_size_as_output], check=True)
    # pelorin's text of the store as it comes, and the same with one value changed near its start:
    # the inputs of vantrel --types-from unedited (every element matched in step) and edited.
    unedited, edited = f"{out}/store-text.xml", f"{out}/store-edited.xml"
    subprocess.run(["cp", f"{out}/store.xml", unedited], check=True)
    with open(unedited, "rb") as f:
        text = f.read()
    with open(edited, "wb") as f:
        f.write(text.replace(b'version="3"', b'version="4"', 1))
    for pages, wrap in (("with huge pages", ""), ("without huge pages", nohuge + " ")):
        group(f"store.xml, {store_mb:.0f} MB of XML, {pages}",
              [("vantrel", f"{wrap}{vantrel} {path('store.xml')} {out}/store.abx"),
               ("pugixml parse", f"{wrap}{pugi_parse} {path('store.xml')}"),
               ("copy of the input", f"{wrap}/bin/cp {path('store.xml')} {copy_target}"),
               ("vantrel --xml", f"{wrap}{vantrel} --xml {path('store.xml')} {out}/store-xml.abx")]
              + ([("xmllint --noout", f"xmllint --noout {path('store.xml')}")] if not wrap else []),
              1, {"vantrel": (0.42, "<= 0.42 vs pugixml parse")},
              {"vantrel": ("store.xml", 1.1), "pugixml parse": ("store.xml", None)})
        entries = rows[-5:] if not wrap else rows[-4:]
        vantrel_row, copy_row, xml_row = entries[0], entries[2], entries[3]
        ratio = vantrel_row[2] / copy_row[2]
        rows.append((vantrel_row[0], "vantrel vs the copy", vantrel_row[2], f"{ratio:.2f}", "<= 1.5 vs the copy",
                     "yes" if ratio <= 1.5 else "no", ""))
        ratio = xml_row[2] / vantrel_row[2]
        rows.append((vantrel_row[0], "vantrel --xml vs vantrel", xml_row[2], f"{ratio:.2f}", "<= 1.20 vs vantrel",
                     "yes" if ratio <= 1.20 else "no", ""))
        if not wrap:
            xmllint_row = entries[4]
            speedup = xmllint_row[2] / vantrel_row[2]
            rows.append((vantrel_row[0], "vantrel vs xmllint", vantrel_row[2], f"{vantrel_row[2] / xmllint_row[2]:.2f}",
                         ">= 6x faster", f"{speedup:.1f}x faster: {'yes' if speedup >= 6 else 'no'}", ""))

        group(f"store.abx, {size('store.abx') / 1e6:.0f} MB of binary XML (same content), {pages}",
              [("pelorin", f"{wrap}{pelorin} {path('store.abx')} {out}/store.xml"),
               ("pugixml parse + save", f"{wrap}{pugi_save} {path('store.xml')} {out}/pugi.xml"),
               ("copy of a file the size of the output", f"{wrap}/bin/cp {same_size_as_output} {copy_target}"),
               ("pelorin --xml", f"{wrap}{pelorin} --xml {path('store.abx')} {out}/store-xml.xml")],
              1, {"pelorin": (0.40, "<= 0.40 vs pugixml parse + save")},
              {"pelorin": ("store.abx", 1.2), "pugixml parse + save": ("store.xml", None)})
        pelorin_row, copy_row, xml_row = rows[-4], rows[-2], rows[-1]
        ratio = pelorin_row[2] / copy_row[2]
        rows.append((pelorin_row[0], "pelorin vs the copy", pelorin_row[2], f"{ratio:.2f}", "<= 2.5 vs the copy",
                     "yes" if ratio <= 2.5 else "no", ""))
        ratio = xml_row[2] / pelorin_row[2]
        rows.append((pelorin_row[0], "pelorin --xml vs pelorin", xml_row[2], f"{ratio:.2f}", "<= 1.10 vs pelorin",
                     "yes" if ratio <= 1.10 else "no", ""))

    # --types-from against a plain run of the same text: unedited, the original is read beside the
    # text in step; edited, the elements are matched.
    group(f"pelorin's text of store.abx, {os.path.getsize(unedited) / 1e6:.0f} MB, typed back from store.abx",
          [("vantrel", f"{vantrel} {unedited} {out}/typed-plain.abx"),
           ("vantrel --types-from, unedited text", f"{vantrel} --types-from {path('store.abx')} {unedited} {out}/typed.abx"),
           ("vantrel --types-from, one value edited",
            f"{vantrel} --types-from {path('store.abx')} {edited} {out}/typed-edited.abx")],
          0, {"vantrel --types-from, unedited text": (1.20, "<= 1.20 vs vantrel")})
    subprocess.run(["cmp", path("store.abx"), f"{out}/typed.abx"], check=True)

    # The Python module against the tool on the same input, in the same rounds: a whole process
    # that reads, converts and writes, as the tool does, and the call alone, the input in memory.
    module = os.environ.get("ABX_BENCH_MODULE")  # the module's directory, from bench/run.sh
    if module:
        os.environ["PYTHONPATH"] = module
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "module.py")
        for function, tool, program, source, result in (("to_xml", "pelorin", pelorin, "store.abx", "store.xml"),
                                                        ("from_xml", "vantrel", vantrel, "store.xml", "store.abx")):
            case = f"{source}, {size(source) / 1e6:.0f} MB, through the Python module"
            commands = [f"{program} {path(source)} {out}/{result}",
                        f"{PYTHON} {script} {function} {path(source)} {out}/module-{result}"]
            rounds = [[], [], []]  # tool, module process, call alone: a median per round
            for _ in range(5):
                for collected, median in zip(rounds, hyperfine(commands, max(1, runs // 5), 1, rounds=1)):
                    collected.append(median)
                timed = subprocess.run([PYTHON, script, "--time", function, path(source), str(max(1, runs // 5))],
                                       check=True, stdout=subprocess.PIPE, text=True)
                rounds[2].append(float(timed.stdout))
            subprocess.run(["cmp", f"{out}/{result}", f"{out}/module-{result}"], check=True)
            tool_time, process_time, call_time = (statistics.median(r) for r in rounds)
            rows.append((case, tool, tool_time, "1.00", "", "", ""))
            for label, median in ((f"python3: read, abx.{function}, write", process_time),
                                  (f"abx.{function} call alone", call_time)):
                ratio = median / tool_time
                rows.append((case, label, median, f"{ratio:.2f}", f"<= 1.0 vs {tool}, within noise",
                             "yes" if ratio <= 1.05 else "no", ""))

        # The typed view against ElementTree on pelorin's text of the same store, in one process.
        timed = subprocess.run([PYTHON, os.path.join(os.path.dirname(script), "typed_view.py"), "--json",
                                path("store.abx")], check=True, stdout=subprocess.PIPE, text=True)
        view = json.loads(timed.stdout)
        case = f"store.abx, {size('store.abx') / 1e6:.0f} MB, typed view vs ElementTree (on pelorin's text)"
        memory = {kind: f"parsed: {view['memory'][kind] / view['elements']:.0f} B/element" for kind in ("abx", "et")}
        rows.append((case, "abx.to_xml", view["to_xml"], "1.00", "", "", ""))
        for step, ours, theirs, goal in (("parse", "abx.parse", "ET.fromstring", (1.5, "abx.to_xml")),
                                         ("full walk", "abx.parse, dict(e.attrib) for each", "ET.fromstring, the same",
                                          (0.25, "ElementTree's")),
                                         ("serialize", "abx.serialize", "ET.tostring", None)):
            # Parsing is measured against abx.to_xml, the rest against ElementTree's row before it.
            mine, other = view["abx"][step], view["et"][step]
            reference = view["to_xml"] if step == "parse" else other
            rows.append((case, theirs, other, f"{other / reference:.2f}", "", "", memory["et"] if step == "parse" else ""))
            ratio = mine / reference
            rows.append((case, ours, mine, f"{ratio:.2f}", f"<= {goal[0]} vs {goal[1]}" if goal else "",
                         ("yes" if ratio <= goal[0] else "no") if goal else "", memory["abx"] if step == "parse" else ""))

    small_runs = max(runs * 20, 100)
    medians = hyperfine(["/bin/true", f"{vantrel} {path('small.xml')} {out}/small.abx",
                         f"{pelorin} {path('small.abx')} {out}/small.xml"], small_runs, 20)
    case = f"small.xml {size('small.xml') // 1000} KB / small.abx {size('small.abx') // 1000} KB"
    for label, median in zip(["/bin/true", "vantrel", "pelorin"], medians):
        ratio = median / medians[0]
        met = "" if label == "/bin/true" else ("yes" if ratio <= 1.5 else "no")
        rows.append((case, label, median, f"{ratio:.2f}", "" if label == "/bin/true" else "<= 1.5 vs /bin/true",
                     met, ""))

    # The price of safety: the same runs with the output on the disk that holds the build
    # directory, where the new file and then its directory are flushed before the rename counts.
    disk = tempfile.mkdtemp(prefix="abx-bench-disk-", dir=build)
    for case, tool, program, source, result, rounds in (
            (f"store.xml, {store_mb:.0f} MB, output flushed to the disk", "vantrel", vantrel, "store.xml", "store.abx",
             runs),
            (f"store.abx, {size('store.abx') / 1e6:.0f} MB, output flushed to the disk", "pelorin", pelorin,
             "store.abx", "store.xml", runs),
            ("small.xml 20 KB, output flushed to the disk", "vantrel", vantrel, "small.xml", "small.abx", runs * 5),
            ("small.abx 10 KB, output flushed to the disk", "pelorin", pelorin, "small.abx", "small.xml", runs * 5)):
        memory, on_disk = hyperfine([f"{program} {path(source)} {where}/{result}" for where in (out, disk)], rounds, 2)
        rows.append((case, f"{tool}, output in memory (tmpfs)", memory, "1.00", "", "", ""))
        rows.append((case, f"{tool}, output on the disk", on_disk, f"{on_disk / memory:.2f}", "the cost of the flush",
                     f"+{(on_disk - memory) * 1000:.1f} ms", ""))
    subprocess.run(["rm", "-rf", disk], check=True)

    growth = []  # (shape, tool, t(N), t(4N), growth, output growth)
    shapes = [("names", "distinct names, 15,000 at N"), ("attrs", "attributes on one element, 25,000 at N"),
              ("deep", "nesting depth: XML 25,000, binary 1,000 at N"),
              ("text", "text pieces in one element, 100,000 at N")]
    for stem, what in shapes:
        for tool, program, ext, result in (("vantrel", vantrel, "xml", "abx"), ("pelorin", pelorin, "abx", "xml")):
            commands = [f"{program} {path(f'{stem}-{f}.{ext}')} {out}/{stem}-{f}.{result}" for f in (1, 4)]
            t1, t4 = hyperfine(commands, runs * 3, 2)  # runs of a few milliseconds: more of them
            o1, o4 = (os.path.getsize(f"{out}/{stem}-{f}.{result}") for f in (1, 4))
            growth.append((f"{stem}: {what}", tool, t1, t4, t4 / t1, o4 / o1))

    print("| case | program | median | ratio | target | met | peak memory |")
    print("|---|---|---:|---:|---|---|---|")
    for case, label, median, ratio, target, met, rss in rows:
        print(f"| {case} | {label} | {median * 1000:.1f} ms | {ratio} | {target} | {met} | {rss} |")
    print()
    # Where the output grows faster than the input (pelorin's indentation on deep nesting), the
    # growth is taken per byte written: t(4N)/t(N) scaled by 4 / (output(4N)/output(N)).
    print("| adversarial shape | tool | t(N) | t(4N) | t(4N)/t(N) | output(4N)/output(N) | growth | <= 4.4 |")
    print("|---|---|---:|---:|---:|---:|---:|---|")
    for shape, tool, t1, t4, g, og in growth:
        judged = g * 4 / og if og > 4.4 else g
        print(f"| {shape} | {tool} | {t1 * 1000:.1f} ms | {t4 * 1000:.1f} ms | {g:.2f} | {og:.2f} | {judged:.2f} | "
              f"{'yes' if judged <= 4.4 else 'no'} |")
    subprocess.run(["rm", "-rf", out], check=True)


if __name__ == "__main__":
    main(sys.argv[1:])

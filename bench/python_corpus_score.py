#!/usr/bin/env python3
"""Times the Python module's corpus_score on the 99k set against the command line.

The 99k set is 33 copies of the shared WMT17 hnmt output against ref.A and
ref.B (99,066 segments). Each figure is the median of --repeat runs on one
core (jobs=1): the module's corpus_score with the lists already in memory
(once more on new str objects, whose UTF-8 form the call makes), and
`kestar evaluate --jobs 1` as a whole process on the same text in files.

  PYTHONPATH=build/src/python bench/python_corpus_score.py [--cli build/src/cli/kestar] [--repeat 7]
"""
import argparse
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

import kestar

ROOT = pathlib.Path(__file__).resolve().parents[1]
DATA = ROOT.parent / "shared" / "data" / "wmt17-enfi"
COPIES = 33


def lines(name):
    return (DATA / name).read_text(encoding="utf-8").splitlines() * COPIES


def median_time(run, repeat, prepare=lambda: None):
    times = []
    for _ in range(repeat):
        given = prepare()
        start = time.perf_counter()
        run(given)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def fresh(stream):
    """New str objects, whose UTF-8 form the call has to make (as for a model's output)."""
    return [line.encode().decode() for line in stream]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default=str(ROOT / "build" / "src" / "cli" / "kestar"))
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()
    if not DATA.is_dir():
        sys.exit(f"the shared test sets are not beside the clone ({DATA})")
    hyps = lines("hyp.hnmt-run105-106-ens.fi")
    refs = [lines("newstest2017-enfi.ref.A.fi"), lines("newstest2017-enfi.ref.B.fi")]
    with tempfile.TemporaryDirectory() as folder:
        files = []
        for name, stream in [("hyp", hyps), ("refA", refs[0]), ("refB", refs[1])]:
            path = pathlib.Path(folder) / name
            path.write_text("\n".join(stream) + "\n", encoding="utf-8")
            files.append(str(path))
        print(f"{len(hyps):,} segments, 2 references, one core (median of {args.repeat})")
        for tokenize, options in [("none", []), ("13a", ["--tokenize", "13a"])]:
            metric = kestar.BLEU(tokenize=tokenize, smooth_method="none", jobs=1)
            module = median_time(lambda _: metric.corpus_score(hyps, refs), args.repeat)
            first = median_time(lambda given: metric.corpus_score(*given), args.repeat,
                                lambda: (fresh(hyps), [fresh(r) for r in refs]))
            command = [args.cli, "evaluate", "--jobs", "1", "--punctuation", "--no-meteor", "--length-ties", "shorter",
                       *options, "-c", files[0], "-r", *files[1:]]
            cli = median_time(lambda _: subprocess.run(command, check=True, capture_output=True), args.repeat)
            score = metric.corpus_score(hyps, refs)
            print(f"tokenize {tokenize:4}  module {module:.3f} s (fresh str objects {first:.3f} s)  "
                  f"command line {cli:.3f} s  ratio {module / cli:.2f} ({first / cli:.2f})")
            print(f"    {score.format(signature=False)}")


if __name__ == "__main__":
    main()

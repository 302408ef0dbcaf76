import json
import os
import pathlib
import subprocess

import pytest

SOURCE = pathlib.Path(os.environ.get("KESTAR_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
EXAMPLES = SOURCE / "examples"
SHARED = pathlib.Path(os.environ.get("KESTAR_SHARED_DATA", SOURCE.parent / "shared" / "data"))
WMT = SHARED / "wmt17-enfi"
PEER = SHARED / "peer-figures"


def lines(path):
    with open(path, encoding="utf-8", newline="") as f:
        return f.read().splitlines()


@pytest.fixture(scope="session")
def example():
    return {
        "hyps": lines(EXAMPLES / "candidate.txt"),
        "refs": [lines(EXAMPLES / "reference0.txt"), lines(EXAMPLES / "reference1.txt")],
    }


@pytest.fixture(scope="session")
def wmt():
    if not WMT.is_dir():
        pytest.skip(f"the shared test sets are not beside the clone ({WMT})")
    return {
        "pbsmt": lines(WMT / "hyp.HY-pbsmt-constrained.fi"),
        "hnmt": lines(WMT / "hyp.hnmt-run105-106-ens.fi"),
        "A": lines(WMT / "newstest2017-enfi.ref.A.fi"),
        "B": lines(WMT / "newstest2017-enfi.ref.B.fi"),
    }


def cli_json(*args):
    """`kestar evaluate ... --json` as a dict."""
    cli = os.environ.get("KESTAR_CLI", str(SOURCE / "build" / "src" / "cli" / "kestar"))
    out = subprocess.run([cli, "evaluate", *map(str, args), "--json"], check=True, capture_output=True, text=True)
    return json.loads(out.stdout)

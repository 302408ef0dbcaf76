"""The field's reference figures on the shared WMT17 files, through the Python API."""
import csv
import json

import pytest

import kestar
from conftest import PEER

SYSTEMS = {"hyp.HY-pbsmt-constrained.fi": "pbsmt", "hyp.hnmt-run105-106-ens.fi": "hnmt"}
REFERENCES = {"newstest2017-enfi.ref.A.fi": "A", "newstest2017-enfi.ref.B.fi": "B"}
# Line 1513 of the hnmt output holds a no-break space, where the field's
# untokenised split breaks a word and ours does not.
NO_BREAK_SPACE_LINE = 1513


def records(metric, name="corpus-scores.json"):
    """The peer records of a metric; without the shared data, one skipped case that says why."""
    path = PEER / name
    if not path.is_file():
        return [pytest.param(None, marks=pytest.mark.skip(reason=f"the shared test sets are not beside the clone ({PEER})"))]
    return [r for r in json.loads(path.read_text(encoding="utf-8")) if r["metric"] == metric]


def record_id(r):
    if r is None:
        return "no-shared-data"
    return "-".join([SYSTEMS[r["candidate"]], "+".join(REFERENCES[x] for x in r["references"]),
                     r.get("tokenize", ""), "lc" if r.get("lowercase") else "", str(r.get("word_order", ""))])


def streams(wmt, r):
    return wmt[SYSTEMS[r["candidate"]]], [wmt[REFERENCES[x]] for x in r["references"]]


@pytest.mark.parametrize("r", records("bleu"), ids=record_id)
def test_corpus_bleu(wmt, r):
    if r["tokenize"] == "none" and SYSTEMS[r["candidate"]] == "hnmt":
        pytest.skip("the no-break space of line 1513 splits a word in the field's tool only")
    hyps, refs = streams(wmt, r)
    score = kestar.BLEU(tokenize=r["tokenize"], lowercase=r["lowercase"], smooth_method="none").corpus_score(hyps, refs)
    assert score.score == pytest.approx(r["score"], abs=1e-9)
    assert score.counts == r["counts"]
    assert score.totals == r["totals"]
    assert (score.sys_len, score.ref_len) == (r["sys_len"], r["ref_len"])


@pytest.mark.parametrize("r", records("chrf"), ids=record_id)
def test_corpus_chrf(wmt, r):
    hyps, refs = streams(wmt, r)
    score = kestar.CHRF(word_order=r["word_order"]).corpus_score(hyps, refs)
    assert score.score == pytest.approx(r["score"], abs=1e-9)


@pytest.mark.parametrize("system", ["pbsmt", "hnmt"])
def test_sentence_scores(wmt, system):
    path = PEER / f"sentence-scores.{system}.A.tsv"
    with open(path, encoding="utf-8", newline="") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    bleu, chrf, chrfpp = kestar.BLEU(tokenize="none"), kestar.CHRF(), kestar.CHRF(word_order=2)
    for row in rows:
        line = int(row["line"])
        hyp, ref = wmt[system][line - 1], [wmt["A"][line - 1]]
        if not (system == "hnmt" and line == NO_BREAK_SPACE_LINE):
            assert bleu.sentence_score(hyp, ref).score == pytest.approx(float(row["bleu"]), abs=1e-9), line
        assert chrf.sentence_score(hyp, ref).score == pytest.approx(float(row["chrf"]), abs=1e-9), line
        assert chrfpp.sentence_score(hyp, ref).score == pytest.approx(float(row["chrfpp"]), abs=1e-9), line


def ter_id(r):
    if r is None:
        return "no-shared-data"
    return "-".join([SYSTEMS[r["candidate"]], "+".join(REFERENCES[x] for x in r["references"]),
                     *(sorted(r["options"]) or ["default"])])


@pytest.mark.parametrize("r", records("ter", "ter-corpus.json"), ids=ter_id)
def test_corpus_ter(wmt, r):
    hyps, refs = streams(wmt, r)
    score = kestar.TER(**r["options"]).corpus_score(hyps, refs)
    assert score.score == pytest.approx(r["score"], abs=1e-9)
    assert (score.num_edits, score.ref_length) == (r["num_edits"], r["ref_length"])


@pytest.mark.parametrize("system", ["pbsmt", "hnmt"])
def test_sentence_ter(wmt, system):
    with open(PEER / f"ter-sentences.{system}.A.tsv", encoding="utf-8", newline="") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    ter = kestar.TER()
    for row in rows:
        line = int(row["line"])
        score = ter.sentence_score(wmt[system][line - 1], [wmt["A"][line - 1]])
        assert score.score == pytest.approx(float(row["ter"]), abs=1e-9), line
        assert score.num_edits == int(row["num_edits"]), line

"""The module's figures are the command line's, through the same pipeline."""
import json
import threading

import pytest

import kestar
from conftest import EXAMPLES, cli_json

FIELD = ["--tokenize", "13a", "--punctuation", "--length-ties", "shorter", "--no-meteor", "--corpus-smoothing", "exp"]
CANDIDATE = EXAMPLES / "candidate.txt"
REFS = [EXAMPLES / "reference0.txt", EXAMPLES / "reference1.txt"]


@pytest.mark.parametrize(
    "metric, options",
    [
        (lambda: kestar.BLEU(), FIELD),
        (lambda: kestar.BLEU(tokenize="none", lowercase=True, smooth_method="none"),
         ["--tokenize", "none", "--lowercase", "--punctuation", "--length-ties", "shorter", "--no-meteor"]),
        (lambda: kestar.Kestar(), []),
        (lambda: kestar.Kestar(scheme="fine", pairs=str(EXAMPLES / "pairs.data"), repair=True, threshold=2),
         ["--scheme", "fine", "--pairs", EXAMPLES / "pairs.data", "--repair", "--threshold", "2"]),
        (lambda: kestar.Kestar(profile="example", home=str(EXAMPLES / "home")),
         ["--profile", "example", "--home", EXAMPLES / "home"]),
    ],
)
def test_corpus_figures_equal_the_command_line(example, metric, options):
    expected = cli_json("-c", CANDIDATE, "-r", *REFS, *options)
    score = metric().corpus_score(example["hyps"], example["refs"])
    assert score.fraction == expected["score"]
    assert score.score == pytest.approx(100 * expected["score"], abs=1e-12)
    assert score.counts == expected["matches"][: len(score.counts)]
    assert score.totals == expected["candidateNgrams"][: len(score.totals)]
    assert (score.sys_len, score.ref_len) == (expected["candidateLength"], expected["referenceLength"])
    assert score.signature == expected["signature"]
    if expected["meteorScore"] is None:
        assert score.meteor is None
    else:
        assert score.meteor == expected["meteorScore"]


def test_chrf_and_confidence_equal_the_command_line(example):
    for order in [0, 2]:
        expected = cli_json("-c", CANDIDATE, "-r", *REFS, "--chrf", "--chrf-word-order", order, "--no-meteor", "--punctuation",
                            "--length-ties", "shorter", "--confidence")
        score = kestar.CHRF(word_order=order).corpus_score(example["hyps"], example["refs"], confidence=True)
        assert score.fraction == expected["chrf"]
        assert score.name == ("chrF2" if order == 0 else "chrF2++")
        assert score.mean == pytest.approx(100 * expected["confidence"]["chrf"]["mean"], abs=1e-12)
        assert score.ci == pytest.approx(100 * expected["confidence"]["chrf"]["halfWidth"], abs=1e-12)


def test_ter_equals_the_command_line(example):
    expected = cli_json("-c", CANDIDATE, "-r", *REFS, "--ter", "--ter-normalized", "--no-meteor")
    score = kestar.TER(normalized=True).corpus_score(example["hyps"], example["refs"])
    assert score.fraction == expected["ter"]
    assert (score.num_edits, score.ref_length) == (expected["terEdits"], expected["terReferenceLength"])
    assert score.format(signature=False) == "TER = " + f"{100 * expected['ter']:.2f}"


def test_paired_tests_equal_the_command_line(example):
    baseline, other = REFS[1], CANDIDATE
    for method, flag in [("bs", "--paired-bs"), ("ar", "--paired-ar")]:
        expected = cli_json("-c", baseline, other, "-r", REFS[0], *FIELD, flag, "100")
        results = kestar.paired_test(example["refs"][1], [example["hyps"]], [example["refs"][0]],
                                     [kestar.BLEU()], method=method, n=100)
        assert len(results) == 2 and results[0]["BLEU"].p_value is None
        key = "pairedBootstrap" if method == "bs" else "pairedRandomization"
        assert results[1]["BLEU"].p_value == expected[1][key]["score"]["pValue"]


def test_text_as_the_field_prints_it(example):
    score = kestar.BLEU().corpus_score(example["hyps"], [example["refs"][0]])
    assert score.format(signature=False) == (
        "BLEU = 86.27 93.1/87.1/83.5/81.8 (BP = 1.000 ratio = 1.063 hyp_len = 101 ref_len = 95)")
    assert str(score) == "BLEU|" + score.signature + " = 86.27 93.1/87.1/83.5/81.8 (BP = 1.000 ratio = 1.063 " \
                        "hyp_len = 101 ref_len = 95)"
    assert kestar.BLEU().get_signature(1) == score.signature
    chrf = kestar.CHRF().corpus_score(example["hyps"], [example["refs"][0]])
    assert chrf.format(signature=False) == "chrF2 = 91.96"


def test_streams_may_be_any_iterable_and_calls_may_run_on_threads(example):
    bleu = kestar.BLEU(jobs=1)
    expected = bleu.corpus_score(example["hyps"], example["refs"]).fraction
    generated = bleu.corpus_score((h for h in example["hyps"]), [iter(r) for r in example["refs"]], jobs=2)
    assert generated.fraction == expected
    as_bytes = bleu.corpus_score([h.encode() for h in example["hyps"]], example["refs"])
    assert as_bytes.fraction == expected
    results = []
    threads = [threading.Thread(target=lambda: results.append(
        bleu.corpus_score(example["hyps"], example["refs"]).fraction)) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == [expected] * 4


def test_sentence_score_is_the_sentence_bleu_of_the_command_line(example, tmp_path):
    hyp, refs = example["hyps"][0], [r[0] for r in example["refs"]]
    score = kestar.Kestar().sentence_score(hyp, refs)
    (tmp_path / "c").write_text(hyp + "\n", encoding="utf-8")
    for j, ref in enumerate(refs):
        (tmp_path / f"r{j}").write_text(ref + "\n", encoding="utf-8")
    sentences = tmp_path / "s.tsv"
    cli_json("-c", tmp_path / "c", "-r", tmp_path / "r0", tmp_path / "r1", "--sentences", sentences)
    row = json.loads(sentences.read_text(encoding="utf-8").splitlines()[0])
    assert score.fraction == row["score"]
    assert score.signature == row["signature"]


MORPHOLOGY = EXAMPLES.parent / "tests" / "data" / "morphology"


def test_analyser_output_stems_and_locales_as_the_command_line(example):
    lines = lambda name: (MORPHOLOGY / name).read_text(encoding="utf-8").splitlines()
    pairs = str(MORPHOLOGY / "sak.pairs")
    sak = kestar.Kestar(input_format="sak", scheme="fine", pairs=pairs, meteor=False,
                        wordnet=str(MORPHOLOGY / "parts-of-speech.db"))
    written = sak.corpus_score(lines("sak-candidate.txt"), [lines("sak-reference.txt")])
    by_hand = kestar.Kestar(scheme="fine", pairs=pairs, meteor=False, wordnet=str(MORPHOLOGY / "parts-of-speech.db"))
    assert written.fraction == by_hand.corpus_score(lines("sak-candidate.kestar"), [lines("sak-reference.kestar")]).fraction
    assert "input:sak" in written.signature
    stems = kestar.Kestar(scheme="root", roots="stem:turkish", meteor=False, lowercase="tr")
    expected = cli_json("-c", MORPHOLOGY / "stems-candidate.txt", "-r", MORPHOLOGY / "stems-reference.txt",
                        "--scheme", "root", "--roots", "stem:turkish", "--no-meteor", "--lowercase", "tr")
    assert stems.corpus_score(lines("stems-candidate.txt"), [lines("stems-reference.txt")]).fraction == expected["score"]
    turkish = kestar.BLEU(tokenize="none", lowercase="tr").corpus_score(["İSTANBUL IĞDIR KIŞ IŞIK"],
                                                                        [["istanbul ığdır kış ışık"]])
    assert turkish.score == pytest.approx(100)
    with pytest.raises(ValueError, match="locale"):
        kestar.BLEU(lowercase="xx-no-such")
    with pytest.raises(ValueError, match="input-format"):
        kestar.Kestar(input_format="xml").corpus_score(["a"], [["a"]])

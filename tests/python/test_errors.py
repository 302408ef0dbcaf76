"""Bad input from Python is an exception with the command line's message, never a crash."""
import pytest

import kestar
from conftest import EXAMPLES


@pytest.mark.parametrize(
    "hyps, refs, error, words",
    [
        (None, [["a"]], TypeError, ""),
        (["a", None], [["a", "b"]], TypeError, "segment 2"),
        (["a", 3], [["a", "b"]], TypeError, "segment 2"),
        ("a b c", [["a b c"]], TypeError, "not a single str"),
        (["a"], ["a"], TypeError, "reference streams"),
        (["a"], [], ValueError, "no reference"),
        (["a"], None, TypeError, ""),
        (["a", "b"], [["a"]], ValueError, "equal number of sentences"),
        (["a\nb"], [["a"]], ValueError, "line break"),
        (["\udcff"], [["a"]], UnicodeEncodeError, ""),
    ],
)
def test_bad_streams(hyps, refs, error, words):
    with pytest.raises(error, match=words):
        kestar.BLEU().corpus_score(hyps, refs)


def test_bytes_that_are_not_utf8_are_scored_as_a_file_would_be():
    # No tokeniser: the bytes are words as they stand, as in a file.
    score = kestar.BLEU(tokenize="none").corpus_score([b"\xff\xfe a b c d"], [[b"\xff\xfe a b c d"]])
    assert score.score == pytest.approx(100)
    with pytest.raises(ValueError, match="line 1: invalid UTF-8"):
        kestar.BLEU(tokenize="intl").corpus_score([b"\xff a"], [["a"]])


@pytest.mark.parametrize(
    "make, error, words",
    [
        (lambda: kestar.BLEU(tokenize="moses"), ValueError, "tokenize"),
        (lambda: kestar.BLEU(max_ngram_order=9), ValueError, "1..5"),
        (lambda: kestar.CHRF(word_order=1), ValueError, "word_order"),
        (lambda: kestar.Kestar(max_n=0), ValueError, "1..5"),
        (lambda: kestar.Kestar(alpha=2), ValueError, "0..1"),
        (lambda: kestar.Kestar(alpha="x"), ValueError, "not a number"),
        (lambda: kestar.Kestar(scheme="deep"), ValueError, "surface"),
        (lambda: kestar.Kestar(no_such_option=1), ValueError, "unknown parameter"),
        (lambda: kestar.Kestar(hypernym_penalties=(1, 1)), ValueError, "3 numbers"),
        (lambda: kestar.Kestar(pairs="/no/such/pairs.data"), OSError, "pairs.data"),
        (lambda: kestar.Kestar(scheme="root", synonyms=True), OSError, "lexical database"),
        (lambda: kestar.Kestar(profile="nothere", home=str(EXAMPLES / "home")), ValueError, "No profile"),
        (lambda: kestar.Kestar(profile="../x", home=str(EXAMPLES / "home")), ValueError, ""),
    ],
)
def test_bad_options(make, error, words):
    with pytest.raises(error, match=words):
        make()


def test_bad_call_arguments(example):
    with pytest.raises(ValueError, match="jobs"):
        kestar.BLEU().corpus_score(example["hyps"], example["refs"], jobs=-1)
    with pytest.raises(ValueError, match="method"):
        kestar.paired_test(example["hyps"], [example["hyps"]], example["refs"], [kestar.BLEU()], method="x")
    with pytest.raises(ValueError, match="no system"):
        kestar.paired_test(example["hyps"], [], example["refs"], [kestar.BLEU()])
    with pytest.raises(TypeError):
        kestar.paired_test(example["hyps"], [example["hyps"]], example["refs"], [None])
    with pytest.raises(TypeError):
        kestar.BLEU().sentence_score(None, ["a"])

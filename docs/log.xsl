<?xml version="1.0" encoding="UTF-8"?>
<!--
  log.xsl: renders a Kestar evaluation log as one self-contained XHTML page.

  The page opens with the run's figures and a per-order summary, then shows
  one block per sentence: its fragmentation, the METEOR markup of the
  candidate and of the first reference, and every distinct candidate n-gram
  of each order, coloured by how it was credited (full, partial, repaired,
  no match). XSLT 1.0 only, so that browsers and xsltproc both apply it; the
  output is well-formed XML in the XHTML namespace, styled inline, without
  scripts or external resources.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns="http://www.w3.org/1999/xhtml">

  <xsl:output method="xml" encoding="UTF-8" indent="yes" omit-xml-declaration="yes"
      doctype-system="about:legacy-compat"/>
  <xsl:strip-space elements="*"/>

  <!-- All n-gram elements of one order, over every sentence. -->
  <xsl:key name="order" match="N" use="@n"/>

  <xsl:template match="/">
    <html lang="en">
      <head>
        <meta charset="UTF-8"/>
        <title>
          <xsl:text>Kestar log</xsl:text>
          <xsl:if test="normalize-space(DOCUMENT/@PROFILE) != ''">
            <xsl:text>: </xsl:text><xsl:value-of select="DOCUMENT/@PROFILE"/>
          </xsl:if>
          <xsl:if test="normalize-space(DOCUMENT/@TIMESTAMP) != ''">
            <xsl:text>, </xsl:text><xsl:value-of select="DOCUMENT/@TIMESTAMP"/>
          </xsl:if>
        </title>
        <style>
body { font-family: sans-serif; margin: 1.5em; color: #222; background: #fff; }
h1 { font-size: 1.5em; margin-bottom: 0.3em; }
h2 { font-size: 1.15em; margin: 0 0 0.4em 0; }
h3 { font-size: 1em; margin: 0.8em 0 0.3em 0; }
table { border-collapse: collapse; margin: 0.5em 0 1em 0; }
th, td { border: 1px solid #ccc; padding: 0.2em 0.6em; text-align: left; }
th { background: #f2f2f2; font-weight: 600; }
td.number { text-align: right; font-variant-numeric: tabular-nums; }
.legend span.credit { margin-right: 0.6em; }
.sentence { border: 1px solid #bbb; border-radius: 4px; padding: 0.6em 1em; margin: 1em 0; }
.markup { font-family: monospace; white-space: pre-wrap; margin: 0.15em 0; }
.label { color: #555; display: inline-block; min-width: 7.5em; font-family: sans-serif; }
ul.ngrams { list-style: none; padding: 0; margin: 0; }
ul.ngrams li { margin: 0.15em 0; }
.credit { display: inline-block; padding: 0.1em 0.5em; border-left: 4px solid; border-radius: 2px; }
.ngram { font-family: monospace; }
.detail { color: #444; font-size: 0.9em; margin-left: 0.8em; }
.rules { font-family: monospace; }
.full { background: #dff3e0; border-color: #2e7d32; }
.partial { background: #fff4d6; border-color: #c77c00; }
.repaired { background: #dde9f8; border-color: #1f5fa8; }
.nomatch { background: #f9dedf; border-color: #b3261e; }
.empty { color: #777; font-style: italic; }
.notation { max-width: 60em; font-size: 0.92em; color: #333; }
.notation dt { font-weight: 600; margin-top: 0.4em; }
.notation dd { margin: 0.1em 0 0 1.2em; }
.relation { font-style: italic; }
        </style>
      </head>
      <body>
        <xsl:apply-templates select="DOCUMENT"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="DOCUMENT">
    <h1>Kestar evaluation log</h1>
    <table class="figures">
      <tr><th>Kestar score</th><td class="number"><xsl:value-of select="@KESTAR"/></td></tr>
      <xsl:if test="@METEOR">
        <tr><th>METEOR</th><td class="number"><xsl:value-of select="@METEOR"/></td></tr>
      </xsl:if>
      <tr><th>N</th><td class="number"><xsl:value-of select="@N"/></td></tr>
      <tr><th>Profile</th><td>
        <xsl:choose>
          <xsl:when test="normalize-space(@PROFILE) != ''"><xsl:value-of select="@PROFILE"/></xsl:when>
          <xsl:otherwise>(none)</xsl:otherwise>
        </xsl:choose>
      </td></tr>
      <tr><th>References</th><td class="number"><xsl:value-of select="@REFERENCES"/></td></tr>
      <tr><th>Sentences</th><td class="number"><xsl:value-of select="@SENTENCES"/></td></tr>
      <tr><th>Punctuation</th><td><xsl:value-of select="@PUNCTUATION"/></td></tr>
      <tr><th>Scheme</th><td><xsl:value-of select="@SCHEME"/></td></tr>
      <!-- As the log writes it, in the user's own date format. -->
      <tr><th>Timestamp</th><td><xsl:value-of select="@TIMESTAMP"/></td></tr>
    </table>

    <xsl:if test="SENTENCE/N">
      <table class="summary">
        <tr><th>order</th><th>full (occurrences)</th><th>partial</th><th>repaired</th><th>no match (distinct n-grams)</th></tr>
        <!-- One row per order, taken from the first sentence: every sentence has all orders. -->
        <xsl:for-each select="SENTENCE[1]/N">
          <xsl:variable name="all" select="key('order', @n)"/>
          <tr>
            <td class="number"><xsl:value-of select="@n"/></td>
            <!-- A full match's count is the occurrences it credits. -->
            <td class="number"><xsl:value-of select="sum($all/FULLMATCH/@c)"/></td>
            <td class="number"><xsl:value-of select="count($all/PARTIALMATCH)"/></td>
            <td class="number"><xsl:value-of select="count($all/REPAIRED_MATCH)"/></td>
            <td class="number"><xsl:value-of select="count($all/NOMATCH)"/></td>
          </tr>
        </xsl:for-each>
      </table>
    </xsl:if>

    <p class="legend">
      <span class="credit full">full match</span>
      <span class="credit partial">partial match</span>
      <span class="credit repaired">repaired match</span>
      <span class="credit nomatch">no match</span>
    </p>
    <dl class="notation">
      <dt>Rules</dt>
      <dd>One field per word between slashes: <span class="rules">/(+dA«»+yA)/-/</span> reads "first word: the
        feasible pair +dA «» +yA; second word: no rule". "-" means the word needed no suffix rule; "(a«»b)" means
        the morpheme a on one side was taken to correspond to b on the other ("^" marks the start of a word,
        "$" its end).</dd>
      <dt>Weights</dt>
      <dd>A word's credit is its root credit (1 for the same root, otherwise the synonym or hypernym-level credit)
        times the penalty of every pair used. An n-gram's weight <i>w</i> is the harmonic mean of its word
        credits, n / (1/w1 + ... + 1/wn): a bigram of an identical word and a word credited 0.80 weighs
        2 / (1 + 1.25) = 0.89.</dd>
      <dt>Counts</dt>
      <dd>A full match counts the occurrences it credits (c); partial, repaired and no-match entries are one per
        distinct candidate n-gram.</dd>
    </dl>

    <xsl:apply-templates select="SENTENCE"/>
  </xsl:template>

  <xsl:template match="SENTENCE">
    <div class="sentence" id="sentence-{@id}">
      <h2>Sentence <xsl:value-of select="@id"/></h2>
      <p class="markup"><span class="label">fragmentation</span><xsl:value-of select="normalize-space(FRAGMENTATION)"/></p>
      <p class="markup"><span class="label">candidate</span><xsl:value-of select="normalize-space(CANDIDATE)"/></p>
      <p class="markup"><span class="label">reference 1</span><xsl:value-of select="normalize-space(REFERENCE1)"/></p>
      <xsl:apply-templates select="WRITTEN_CANDIDATE|WRITTEN_REFERENCE1"/>
      <xsl:apply-templates select="N"/>
    </div>
  </xsl:template>

  <!-- The sentences as the files wrote them (converted input), stems in bold. -->
  <xsl:template match="WRITTEN_CANDIDATE|WRITTEN_REFERENCE1">
    <p class="markup written">
      <span class="label"><xsl:choose><xsl:when test="self::WRITTEN_CANDIDATE">as written</xsl:when><xsl:otherwise>ref. 1 written</xsl:otherwise></xsl:choose></span>
      <xsl:apply-templates mode="written"/>
    </p>
  </xsl:template>
  <xsl:template match="STEM" mode="written"><b><xsl:value-of select="."/></b></xsl:template>

  <xsl:template match="N">
    <h3>
      <xsl:value-of select="@n"/>-grams
      <span class="detail">
        <xsl:value-of select="sum(FULLMATCH/@c)"/> full, <xsl:value-of select="count(PARTIALMATCH)"/> partial,
        <xsl:value-of select="count(REPAIRED_MATCH)"/> repaired, <xsl:value-of select="count(NOMATCH)"/> no match
      </span>
    </h3>
    <xsl:choose>
      <xsl:when test="*">
        <ul class="ngrams">
          <xsl:apply-templates select="*"/>
        </ul>
      </xsl:when>
      <xsl:otherwise>
        <p class="empty">no n-grams of this order</p>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="FULLMATCH">
    <li>
      <span class="credit full">
        <span class="ngram"><xsl:value-of select="normalize-space(.)"/></span>
        <span class="detail">full match, count <xsl:value-of select="@c"/></span>
      </span>
    </li>
  </xsl:template>

  <xsl:template match="PARTIALMATCH">
    <li>
      <span class="credit partial">
        <span class="ngram"><xsl:value-of select="normalize-space(CANDIDATE)"/></span>
        <span class="detail">
          partial match <xsl:value-of select="@w"/> with
          <span class="ngram"><xsl:value-of select="normalize-space(MATCHWITH)"/></span>,
          rules <span class="rules"><xsl:value-of select="@rules"/></span>
          <xsl:call-template name="relations">
            <xsl:with-param name="candidate" select="normalize-space(CANDIDATE)"/>
            <xsl:with-param name="match" select="normalize-space(MATCHWITH)"/>
            <xsl:with-param name="rules" select="substring(@rules, 2)"/>
          </xsl:call-template>
        </span>
      </span>
    </li>
  </xsl:template>

  <xsl:template match="REPAIRED_MATCH">
    <li>
      <span class="credit repaired">
        <span class="ngram"><xsl:value-of select="@original"/></span>
        <span class="detail">
          repaired at distance <xsl:value-of select="@d"/> to
          <span class="ngram"><xsl:value-of select="normalize-space(.)"/></span>
        </span>
      </span>
    </li>
  </xsl:template>

  <xsl:template match="NOMATCH">
    <li>
      <span class="credit nomatch">
        <span class="ngram"><xsl:value-of select="normalize-space(.)"/></span>
        <span class="detail">
          <xsl:text>no match</xsl:text>
          <xsl:if test="@d">
            <xsl:text>, closest reference n-gram </xsl:text>
            <span class="ngram"><xsl:value-of select="@mismatch"/></span>
            <xsl:text> at distance </xsl:text>
            <xsl:value-of select="@d"/>
          </xsl:if>
        </span>
      </span>
    </li>
  </xsl:template>

  <!-- Names the words whose roots differ and that no suffix rule explains:
       those earned a synonym or hypernym credit. The log does not say which
       one; the weight does, with the profile's credits. Walks the words of
       the candidate, the matched n-gram and the rules in step. -->
  <xsl:template name="relations">
    <xsl:param name="candidate"/>
    <xsl:param name="match"/>
    <xsl:param name="rules"/>
    <xsl:if test="$candidate != ''">
      <xsl:variable name="word" select="substring-before(concat($candidate, ' '), ' ')"/>
      <xsl:variable name="other" select="substring-before(concat($match, ' '), ' ')"/>
      <xsl:variable name="rule" select="substring-before($rules, '/')"/>
      <xsl:if test="$rule = '-' and substring-before(concat($word, '+'), '+') != substring-before(concat($other, '+'), '+')">
        <xsl:text>; </xsl:text>
        <span class="relation"><xsl:value-of select="$word"/> ~ <xsl:value-of select="$other"/>: synonym or hypernym</span>
      </xsl:if>
      <xsl:call-template name="relations">
        <xsl:with-param name="candidate" select="substring-after($candidate, ' ')"/>
        <xsl:with-param name="match" select="substring-after($match, ' ')"/>
        <xsl:with-param name="rules" select="substring-after($rules, '/')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

</xsl:stylesheet>

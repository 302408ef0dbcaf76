// The report's analysis section: sentence scores by reference length, word
// (and root) F-measure by frequency, where the Kestar credit comes from and
// the n-grams that separate each system from the baseline. Drawn from
// data.analysis by kestarDrawAnalysis(analysis, parent, fixed), fixed being
// the page's one rounding rule; only createElement and textContent put data
// on the page.
function kestarDrawAnalysis(analysis, parent, fixed) {
  'use strict';
  if (!analysis) return;
  var SOURCE_NAMES = {
    full: 'identical', sameRoot: 'same root', synonym: 'synonym', hypernym1: 'hypernym 1',
    hypernym2: 'hypernym 2', hypernym3: 'hypernym 3', pairs: 'feasible pairs', repaired: 'repaired'
  };

  function el(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined && text !== null) node.textContent = String(text);
    return node;
  }
  function add(node) {
    for (var i = 1; i < arguments.length; i++) if (arguments[i]) node.appendChild(arguments[i]);
    return node;
  }
  function sentence(text) { return text.charAt(0).toUpperCase() + text.slice(1) + '.'; }
  function isNum(v) { return typeof v === 'number' && isFinite(v); }
  function pct(v, digits) { return isNum(v) ? fixed(v * 100, digits === undefined ? 1 : digits) : '–'; }
  function range(b) { return b.high === null ? b.low + '+' : b.low === b.high ? String(b.low) : b.low + '–' + b.high; }
  function table(titles, className) {
    var t = el('table', 'small an-table' + (className ? ' ' + className : ''));
    var head = el('tr');
    titles.forEach(function (title, i) { add(head, el('th', i ? 'num' : null, title)); });
    var body = el('tbody');
    add(t, add(el('thead'), head), body);
    return { table: t, body: body, head: head };
  }
  // A cell whose background shows a value 0..1.
  function heat(value, text, title) {
    var td = el('td', 'num an-heat', text);
    if (isNum(value)) td.style.setProperty('--an-v', String(Math.max(0, Math.min(1, value))));
    if (title) td.title = title;
    return td;
  }
  function picker(label, names, onChange) {
    var wrap = el('label', 'an-picker', label + ' ');
    var select = el('select');
    names.forEach(function (name, i) { var o = el('option', null, name); o.value = String(i); add(select, o); });
    select.addEventListener('change', function () { onChange(+select.value); });
    add(wrap, select);
    return wrap;
  }

  var systems = analysis.systems.filter(function (s) { return s.scored; });
  var card = el('section', 'card an-card');
  card.id = 'analysis';
  add(card, el('h2', null, 'Analysis'));

  // ---- sentence scores by reference length ----
  add(card, el('h3', null, 'Sentence scores by closest reference length'));
  add(card, el('p', 'muted small', 'Mean sentence score (×100) of the sentences whose closest reference length falls in the bucket; the count below it.'));
  var lengthRanges = [];
  systems.forEach(function (s) {
    s.lengthBuckets.forEach(function (b) { var r = range(b); if (lengthRanges.indexOf(r) < 0) lengthRanges.push(r); });
  });
  var lt = table(['System'].concat(lengthRanges.map(function (r) { return 'length ' + r; })));
  systems.forEach(function (s) {
    var row = add(el('tr'), el('td', null, s.name));
    lengthRanges.forEach(function (r) {
      var b = s.lengthBuckets.filter(function (x) { return range(x) === r; })[0];
      var td = heat(b ? b.meanScore : NaN, b && b.sentences ? pct(b.meanScore, 2) : '–');
      add(td, el('div', 'an-count', (b ? b.sentences : 0) + ' sent.'));
      add(row, td);
    });
    add(lt.body, row);
  });
  add(card, add(el('div', 'an-scroll'), lt.table));

  // ---- word (root) F-measure by frequency ----
  function frequencyTable(key, what) {
    var buckets = systems.length ? systems[0][key] : [];
    if (!buckets) return;
    var source = analysis.frequencySource === 'references' ? 'the references' : analysis.frequencySource;
    add(card, el('h3', null, what + ' F-measure by ' + what.toLowerCase() + ' frequency in ' + source));
    var titles = ['System'].concat(buckets.map(function (b) { return (b.low === 0 && b.high === 0 ? 'unseen' : 'freq ' + range(b)); }));
    var t = table(titles);
    var refRow = add(el('tr', 'an-refs'), el('td', 'muted', 'reference words'));
    buckets.forEach(function (b) { add(refRow, el('td', 'num muted', String(b.referenceWords))); });
    systems.forEach(function (s) {
      var row = add(el('tr'), el('td', null, s.name));
      s[key].forEach(function (b) {
        var title = 'precision ' + pct(b.precision, 2) + ' (' + b.matchedHypothesisWords + '/' + b.hypothesisWords + '), recall ' +
          pct(b.recall, 2) + ' (' + b.matchedReferenceWords + '/' + b.referenceWords + ')';
        var text = isNum(b.fMeasure) ? pct(b.fMeasure, 2) : isNum(b.precision) ? 'P ' + pct(b.precision, 2) : '–';
        add(row, heat(isNum(b.fMeasure) ? b.fMeasure : b.precision, text, title));
      });
      add(t.body, row);
    });
    add(t.body, refRow);
    add(card, add(el('div', 'an-scroll'), t.table));
  }
  frequencyTable('wordBuckets', 'Word');
  if (systems.length && systems[0].rootBuckets) frequencyTable('rootBuckets', 'Root');
  add(card, el('p', 'muted small', 'F (×100) per bucket; hover a cell for precision and recall. ' + sentence(analysis.wordMatchRule)));

  // ---- where the credit comes from ----
  var withSources = systems.filter(function (s) { return s.creditSources; });
  if (withSources.length) {
    add(card, el('h3', null, 'Where the credit comes from'));
    var sourceKeys = withSources[0].creditSources.sources.map(function (x) { return x.source; });
    var bars = el('div', 'an-bars');
    var orderIndex = -1;  // -1: every order
    var orders = [];
    for (var n = 1; n <= analysis.maxN; n++) orders.push(n + '-grams');
    function drawBars() {
      bars.textContent = '';
      withSources.forEach(function (s) {
        var c = s.creditSources;
        function sum(list) {
          var total = 0;
          list.forEach(function (v, i) { if ((orderIndex < 0 || i === orderIndex) && isNum(v)) total += v; });
          return total;
        }
        var matches = sum(c.matches);
        var bar = el('div', 'an-bar');
        bar.setAttribute('role', 'img');
        var label = [];
        c.sources.forEach(function (x) {
          var credit = sum(x.credit);
          if (!(matches > 0) || credit <= 0) return;
          var seg = el('span', 'an-seg an-src-' + x.source);
          seg.style.width = (100 * credit / matches) + '%';
          seg.title = SOURCE_NAMES[x.source] + ': ' + fixed(credit, 2) + ' (' + pct(credit / matches) + '%)';
          add(bar, seg);
          label.push(SOURCE_NAMES[x.source] + ' ' + pct(credit / matches) + '%');
        });
        bar.setAttribute('aria-label', label.join(', '));
        add(bars, add(el('div', 'an-bar-row'), el('span', 'an-bar-name', s.name), bar,
          el('span', 'an-bar-total muted', fixed(matches, 2) + ' matches')));
      });
    }
    var legend = el('div', 'an-legend small');
    sourceKeys.forEach(function (k) { add(legend, add(el('span', 'an-key'), el('span', 'an-swatch an-src-' + k), document.createTextNode(SOURCE_NAMES[k]))); });
    add(card, add(el('div', 'an-controls'), picker('Order', ['all'].concat(orders), function (i) { orderIndex = i - 1; drawBars(); }), legend));
    drawBars();
    add(card, bars);

    var st = table(['System'].concat(sourceKeys.map(function (k) { return SOURCE_NAMES[k]; })));
    withSources.forEach(function (s) {
      var c = s.creditSources;
      var total = c.matches.reduce(function (a, v) { return a + (isNum(v) ? v : 0); }, 0);
      var row = add(el('tr'), el('td', null, s.name));
      c.sources.forEach(function (x) {
        var credit = x.credit.reduce(function (a, v) { return a + (isNum(v) ? v : 0); }, 0);
        add(row, el('td', 'num', fixed(credit, 2) + ' (' + pct(total > 0 ? credit / total : NaN) + '%)'));
      });
      add(st.body, row);
    });
    var more = el('details');
    add(more, el('summary', null, 'Credit by source, every order'), add(el('div', 'an-scroll'), st.table));
    add(card, more);

    // The pairs that earn most.
    var pairsBox = el('div');
    function drawPairs(k) {
      pairsBox.textContent = '';
      var c = withSources[k].creditSources;
      if (!c.pairs.length) { add(pairsBox, el('p', 'muted small', 'No feasible pair earned credit.')); return; }
      var pt = table(['Rules', 'total'].concat(orders));
      c.pairs.forEach(function (p) {
        var row = add(el('tr'), el('td', 'mono', p.rules), el('td', 'num', fixed(p.total, 2)));
        p.credit.forEach(function (v) { add(row, el('td', 'num', fixed(v, 2))); });
        add(pt.body, row);
      });
      add(pairsBox, el('p', 'muted small', 'The ' + c.pairs.length + ' of ' + c.pairCount + ' feasible-pair rules that earn most, by credit summed over the orders.'));
      add(pairsBox, add(el('div', 'an-scroll'), pt.table));
    }
    var pairHead = add(el('div', 'an-controls'), el('h3', null, 'Feasible pairs that earn most'));
    if (withSources.length > 1) add(pairHead, picker('System', withSources.map(function (s) { return s.name; }), drawPairs));
    add(card, pairHead, pairsBox);
    drawPairs(0);
  }

  // ---- n-grams that separate each system from the baseline ----
  if (analysis.comparisons.length) {
    var ngramBox = el('div', 'an-ngrams');
    function side(title, list, count, winner, loser, winnerKey) {
      var box = el('div');
      add(box, el('h4', null, title + ' (' + list.length + ' of ' + count + ')'));
      var t = table(['n-gram', 'n', 'm ' + winner, 'm ' + loser, 'ratio']);
      list.forEach(function (g) {
        var w = winnerKey === 'systemMatches' ? g.systemMatches : g.baselineMatches;
        var l = winnerKey === 'systemMatches' ? g.baselineMatches : g.systemMatches;
        add(t.body, add(el('tr'), el('td', 'mono', g.ngram), el('td', 'num', g.order), el('td', 'num', w), el('td', 'num', l),
          el('td', 'num', fixed(g.ratio, 2))));
      });
      add(box, t.table);
      return box;
    }
    function drawNgrams(c) {
      ngramBox.textContent = '';
      var comp = analysis.comparisons[c];
      add(ngramBox, side(comp.system + ' matches more', comp.systemWins, comp.systemWinsCount, comp.system, comp.baseline, 'systemMatches'),
        side(comp.baseline + ' matches more', comp.baselineWins, comp.baselineWinsCount, comp.baseline, comp.system, 'baselineMatches'));
    }
    var ngramHead = add(el('div', 'an-controls'), el('h3', null, 'N-grams that separate a system from ' + analysis.comparisons[0].baseline));
    if (analysis.comparisons.length > 1) add(ngramHead, picker('System', analysis.comparisons.map(function (c) { return c.system; }), drawNgrams));
    add(card, ngramHead, ngramBox);
    add(card, el('p', 'muted small', sentence(analysis.separatingFormula)));
    drawNgrams(0);
  }
  add(parent, card);
}

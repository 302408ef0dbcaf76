// Draws the Kestar report from the JSON in #report-data. Only createElement
// and textContent ever put data on the page.
(function () {
  'use strict';

  window.onerror = function (message) {
    var box = document.getElementById('script-error') || document.createElement('div');
    box.id = 'script-error';
    box.textContent = 'Script error: ' + message;
    document.body.insertBefore(box, document.body.firstChild);
  };

  var KIND_NAMES = { F: 'full', P: 'partial', R: 'repaired', N: 'no match', C: 'no match' };
  var KIND_RANK = { F: 4, R: 3, P: 2, C: 1, N: 0 };
  var PAGE_SIZE = 50;
  var SVG = 'http://www.w3.org/2000/svg';
  // Ten colours that stay apart, then they repeat (names tell the systems apart).
  var SYSTEM_COLOURS = ['#2457a6', '#d9822b', '#3d9b5f', '#8e44ad', '#c0392b', '#16a2b8', '#7f8c8d', '#b8860b',
    '#e377c2', '#2f4f4f'];

  // ---- small helpers ---------------------------------------------------

  function el(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined && text !== null) node.textContent = String(text);
    return node;
  }
  function add(parent) {
    for (var i = 1; i < arguments.length; i++) {
      var child = arguments[i];
      if (child === null || child === undefined) continue;
      parent.appendChild(typeof child === 'string' ? document.createTextNode(child) : child);
    }
    return parent;
  }
  function svg(tag, attrs, text) {
    var node = document.createElementNS(SVG, tag);
    for (var key in attrs) node.setAttribute(key, attrs[key]);
    if (text !== undefined) node.textContent = String(text);
    return node;
  }
  function isNum(v) { return typeof v === 'number' && isFinite(v); }
  // The program's rounding rule: half away from zero on the shortest form
  // that reads back as the value (String(v)), so 0.145 shows 0.15 here as in
  // the windows, where toFixed would round the binary value to 0.14.
  function rounded(v, digits) {
    var m = /^(\d+)(?:\.(\d*))?(?:e([+-]?\d+))?$/.exec(String(Math.abs(v)));
    var all = m[1] + (m[2] || '');
    var point = m[1].length + (m[3] ? parseInt(m[3], 10) : 0);  // digits before the decimal point
    while (point < 1) { all = '0' + all; point++; }
    while (all.length < point + digits + 1) all += '0';
    var kept = all.slice(0, point + digits).split('').map(Number);
    if (all.charAt(point + digits) >= '5') {
      var i = kept.length - 1;
      while (i >= 0 && kept[i] === 9) kept[i--] = 0;
      if (i < 0) { kept.unshift(1); point++; } else kept[i]++;
    }
    var text = kept.join('');
    var out = text.slice(0, point).replace(/^0+(?=\d)/, '') + (digits > 0 ? '.' + text.slice(point) : '');
    return (v < 0 && /[1-9]/.test(out) ? '-' : '') + out;
  }
  function fixed(v, digits) { return isNum(v) ? rounded(v, digits) : '–'; }
  function pct(v) { return isNum(v) ? rounded(v * 100, 2) : '–'; }
  function signedPct(v) { return isNum(v) ? (v > 0 ? '+' : v < 0 ? '−' : '±') + rounded(Math.abs(v * 100), 2) : '–'; }
  function grouped(v) { return isNum(v) ? rounded(v, 0).replace(/\B(?=(\d{3})+(?!\d))/g, ',') : '–'; }
  function pValue(p) { return isNum(p) ? (p < 0.001 ? '<0.001' : rounded(p, 3)) : '–'; }
  var SCORE_NAMES = { score: 'Kestar', meteorScore: 'METEOR', chrf: 'chrF', ter: 'TER' };
  function scoreName(name) { return SCORE_NAMES[name] || name; }
  // The signature's "chrf:beta,character order,word order": with word n-grams the score is chrF++.
  function chrfName(signature) {
    var m = /(?:^|\|)chrf:[^,|]*,[^,|]*,(\d+)/.exec(signature || '');
    return m && Number(m[1]) > 0 ? 'chrF++' : 'chrF';
  }

  // The tokens the scorer saw: blanks and tabs split, edge bytes up to 0x20 trimmed.
  function displayTokens(text) {
    var trimmed = String(text || '').replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '');
    return trimmed === '' ? [] : trimmed.split(/[ \t]/).filter(function (t) { return t !== ''; });
  }
  function isPunctuation(token) { return ',.:;!?-"$%&\''.indexOf(token.charAt(0)) >= 0; }

  // ---- data ------------------------------------------------------------

  var data = JSON.parse(document.getElementById('report-data').textContent);
  var systems = data.systems;
  var texts = data.texts;
  var sentenceCount = 0;
  systems.forEach(function (s) { sentenceCount = Math.max(sentenceCount, s.score.length, s.cand.length); });
  var multi = systems.length > 1;
  function textOf(id) { return typeof id === 'number' && id >= 0 && id < texts.length ? texts[id] : ''; }
  function candidateOf(s, i) { return textOf(s.cand[i]); }
  // The reference texts of sentence i, in reference order.
  function referencesOf(i) {
    var out = [];
    data.refs.forEach(function (column) { if (typeof column[i] === 'number' && column[i] >= 0) out.push(texts[column[i]]); });
    return out;
  }
  // The texts as the files wrote them, where the scorer read them converted
  // (an analyser's format, stems): one token per token scored, a stem ended by STEM_END.
  var STEM_END = '\u001f';
  function writtenCandidateOf(s, i) { return s.wcand ? textOf(s.wcand[i]) : null; }
  function writtenReferencesOf(i) {
    if (!data.wrefs) return null;
    return data.wrefs.map(function (column) { return textOf(column[i]); });
  }
  function plainWritten(text) { return text.split(STEM_END).join(''); }
  // A written token, its stem in bold.
  function writtenNode(span, token) {
    var end = token.indexOf(STEM_END);
    if (end < 0) return add(span, token);
    return add(span, el('b', 'stem', token.slice(0, end)), token.slice(end + 1));
  }

  // A system's name as text, its file as the tooltip.
  function nameNode(tag, className, s) {
    var node = el(tag, className, s.name);
    if (s.file) node.title = s.file;
    return node;
  }

  // `written`: the text as written, shown in place of the tokens when it has one per token.
  function scored(text, written) {
    var all = displayTokens(text);
    var tokens = [];
    var index = [];  // scored token -> display token
    all.forEach(function (t, i) {
      if (data.punct || !isPunctuation(t)) { tokens.push(t); index.push(i); }
    });
    var shown = written ? displayTokens(written) : null;
    return { all: all, tokens: tokens, index: index, written: shown && shown.length === all.length ? shown : null };
  }

  // Decodes one sentence's credits of one order: one entry per distinct candidate n-gram.
  function decodeOrder(entry, tokens, n) {
    var codes = typeof entry === 'string' ? entry : entry[0];
    var extras = typeof entry === 'string' ? [] : entry.slice(1);
    var distinct = [];
    var positions = {};
    for (var p = 0; p + n <= tokens.length; p++) {
      var key = tokens.slice(p, p + n).join(' ');
      if (!Object.prototype.hasOwnProperty.call(positions, key)) { positions[key] = []; distinct.push(key); }
      positions[key].push(p);
    }
    var result = [];
    var e = 0;
    var k = 0;
    for (var i = 0; i < codes.length; i++) {
      var code = codes.charAt(i);
      var item = { ngram: distinct[k], kind: code, credit: null, ref: null, refPlace: null, rules: null, words: null, distance: -1 };
      var extra = null;
      if (code === 'X') {
        extra = extras[e++];
        item.ngram = texts[extra[0]];
        extra = extra.slice(1);
        code = codes.charAt(++i);
        item.kind = code;
      } else if (code !== 'F' && code !== 'N') {
        extra = extras[e++];
      }
      item.positions = Object.prototype.hasOwnProperty.call(positions, item.ngram) ? positions[item.ngram] : [];
      item.count = item.positions.length;
      if (code === 'F') { item.credit = item.count; }
      else if (code === 'f') { item.kind = 'F'; item.credit = extra[0]; }
      else if (code === 'N') { item.credit = 0; }
      else {
        item.credit = extra[0];
        if (extra[1] >= 0) { item.refPlace = [extra[1], extra[2]]; }
        else if (extra[2] >= 0) { item.ref = texts[extra[2]]; }
        if (code === 'P') {
          item.rules = extra[3] >= 0 ? texts[extra[3]] : '';
          item.words = extra[4] >= 0 ? texts[extra[4]] : '';
        } else {
          item.distance = extra[3];
        }
      }
      result.push(item);
      k++;
    }
    return result;
  }

  // The credits of an order the data leaves to the page (0): only identical
  // reference n-grams earn credit, each n-gram's count clipped to the most
  // any one reference holds, as the program checked when it wrote the data.
  function deriveOrder(tokens, refTokens, n) {
    var distinct = [];
    var positions = {};
    for (var p = 0; p + n <= tokens.length; p++) {
      var key = tokens.slice(p, p + n).join(' ');
      if (!Object.prototype.hasOwnProperty.call(positions, key)) { positions[key] = []; distinct.push(key); }
      positions[key].push(p);
    }
    var held = refTokens.map(function (rt) {
      var counts = {};
      for (var q = 0; q + n <= rt.tokens.length; q++) {
        var k = rt.tokens.slice(q, q + n).join(' ');
        counts[k] = (Object.prototype.hasOwnProperty.call(counts, k) ? counts[k] : 0) + 1;
      }
      return counts;
    });
    return distinct.map(function (ngram) {
      var count = positions[ngram].length;
      var most = 0;
      held.forEach(function (counts) { if (Object.prototype.hasOwnProperty.call(counts, ngram)) most = Math.max(most, counts[ngram]); });
      var credit = Math.min(count, most);
      return { ngram: ngram, kind: credit > 0 ? 'F' : 'N', credit: credit, ref: null, refPlace: null, rules: null, words: null,
        distance: -1, positions: positions[ngram], count: count };
    });
  }
  // The items of sentence i, order n of system s; null when nothing was recorded.
  function orderItems(s, i, n, cand, refTokens) {
    if (!s.credits) return null;
    var sentence = s.credits[i];
    if (sentence === null || sentence === undefined) return null;
    var entry = sentence === 0 ? 0 : sentence[n - 1];
    if (entry === 0) return deriveOrder(cand.tokens, refTokens, n);
    return entry === null || entry === undefined ? null : decodeOrder(entry, cand.tokens, n);
  }

  // "/(+dA«»+yA)/-/" -> ["+dA «» +yA", ""]
  function wordRules(rules) {
    if (!rules) return [];
    return rules.replace(/^\/|\/$/g, '').split('/').map(function (part) {
      if (part === '-') return '';
      var pairs = [];
      part.replace(/\(([^()]*?)«»([^()]*?)\)/g, function (all, a, b) { pairs.push(a + ' «» ' + b); return all; });
      return pairs.length ? pairs.join(', ') : part;
    });
  }
  // "/,1/s,0.8/" -> [{relation: '', credit: 1}, {relation: 's', credit: 0.8}]
  function wordCredits(words) {
    if (!words) return [];
    return words.replace(/^\/|\/$/g, '').split('/').map(function (part) {
      var comma = part.indexOf(',');
      var credit = part.slice(comma + 1);
      return { relation: part.slice(0, comma), credit: credit === '' ? null : Number(credit) };
    });
  }
  function relationName(code) {
    if (!code) return '';
    if (code === '?') return 'related root';
    return code.split('|').map(function (c) { return c === 's' ? 'synonym' : 'hypernym level ' + c.slice(1); }).join(' or ');
  }

  // ---- header ------------------------------------------------------------

  var app = document.getElementById('app');
  app.textContent = '';
  var h = data.header;
  SCORE_NAMES.chrf = chrfName(h.signature);
  if (data.scoreLabel) SCORE_NAMES.score = data.scoreLabel;
  document.title = 'Kestar report' + (h.date ? ' · ' + h.date : '');

  function drawHeader() {
    var card = el('section', 'card');
    card.id = 'header';
    add(card, el('h1', null, 'Kestar evaluation report'));
    var facts = el('div', 'muted');
    facts.textContent = [h.date ? 'Date ' + h.date : '', h.version ? 'Kestar ' + h.version : '',
      sentenceCount + ' sentences', systems.length + (systems.length === 1 ? ' system' : ' systems'),
      'n-gram orders 1–' + data.maxN].filter(Boolean).join(' · ');
    add(card, facts);
    if (h.signature) add(card, el('div', 'signature mono', h.signature));
    var grid = el('div', 'header-grid');
    var files = el('div');
    add(files, el('h3', null, 'Files'));
    var table = el('table', 'small');
    var head = el('tr');
    ['Role', 'File', 'Lines', 'SHA-256'].forEach(function (t, i) { add(head, el('th', i === 2 ? 'num' : null, t)); });
    add(table, add(el('thead'), head));
    var body = el('tbody');
    h.files.forEach(function (f) {
      add(body, add(el('tr'), el('td', null, f[0]), el('td', 'mono path', f[1]), el('td', 'num', grouped(f[2])), el('td', 'mono', f[3])));
    });
    add(table, body);
    add(files, table);
    var settings = el('div');
    add(settings, el('h3', null, 'Settings'));
    var st = el('table', 'small');
    var sb = el('tbody');
    h.settings.forEach(function (kv) { add(sb, add(el('tr'), el('td', 'muted', kv[0]), el('td', 'mono', kv[1]))); });
    add(st, sb);
    add(settings, st);
    add(grid, files, settings);
    add(card, grid);
    add(app, card);
  }

  // ---- systems table -------------------------------------------------------

  function drawSystems() {
    var card = el('section', 'card');
    card.id = 'systems';
    add(card, el('h2', null, 'Systems'));
    var names = [];
    systems.forEach(function (s) { s.scores.forEach(function (sc) { if (names.indexOf(sc[0]) < 0) names.push(sc[0]); }); });
    var columns = [{ title: 'System', value: function (s) { return s.name; }, text: true }];
    var anyP = false;
    names.forEach(function (name) {
      function find(s) { for (var i = 0; i < s.scores.length; i++) if (s.scores[i][0] === name) return s.scores[i]; return null; }
      // A score array's sixth item is true for an error rate (TER): lower is better, a fall is a gain.
      var lower = systems.some(function (s) { var f = find(s); return f && f[5] === true; });
      columns.push({ title: scoreName(name) + (lower ? ' (lower is better)' : ''), num: true, value: function (s) { var f = find(s); return f ? f[1] : NaN; },
        draw: function (s) { var f = find(s); return el('span', null, f ? pct(f[1]) : '–'); } });
      var anyCi = systems.some(function (s) { var f = find(s); return f && f[2]; });
      if (anyCi) {
        columns.push({ title: '95% interval', num: true, value: function (s) { var f = find(s); return f && f[2] ? f[2][2] : NaN; },
          draw: function (s) { var f = find(s); return el('span', 'muted', f && f[2] ? '±' + pct(f[2][1]) + '  [' + pct(f[2][2]) + ', ' + pct(f[2][3]) + ']' : '–'); } });
      }
      if (!multi) return;
      columns.push({ title: 'Δ ' + scoreName(name), num: true,
        value: function (s) { var f = find(s); var b = find(systems[0]); return s === systems[0] || !f || !b ? NaN : f[1] - b[1]; },
        draw: function (s) {
          var f = find(s); var b = find(systems[0]);
          if (s === systems[0]) return el('span', 'muted', 'baseline');
          var d = f && b ? f[1] - b[1] : NaN;
          var gain = lower ? -d : d;
          var node = el('span', gain > 0 ? 'win' : gain < 0 ? 'loss' : null, signedPct(d));
          if (f && f[3] && isNum(f[3][2])) add(node, el('span', 'muted small', ' ±' + pct(f[3][2])));
          return node;
        } });
      [['p (paired bootstrap)', function (f) { return f[3] ? f[3][0] : NaN; }],
       ['p (randomisation)', function (f) { return isNum(f[4]) ? f[4] : NaN; }]].forEach(function (pc) {
        var any = systems.some(function (s) { var f = find(s); return f && isNum(pc[1](f)); });
        if (!any) return;
        anyP = true;
        columns.push({ title: pc[0] + ' ' + scoreName(name), num: true,
          value: function (s) { var f = find(s); return f ? pc[1](f) : NaN; },
          draw: function (s) {
            var f = find(s);
            var p = f ? pc[1](f) : NaN;
            if (!isNum(p)) return el('span', 'muted', s === systems[0] ? '' : '–');
            var node = el('span', p < 0.05 ? 'sig' : null, pValue(p) + (p < 0.05 ? ' *' : ''));
            if (p < 0.05) node.title = 'significant at 0.05';
            return node;
          } });
      });
    });
    var table = el('table');
    table.id = 'systems-table';
    var headRow = el('tr');
    var tbody = el('tbody');
    var order = systems.map(function (s, i) { return i; });
    var sortColumn = -1;
    var sortDesc = false;
    function fill() {
      tbody.textContent = '';
      order.forEach(function (i) {
        var s = systems[i];
        var tr = el('tr');
        tr.setAttribute('data-system', String(i));
        columns.forEach(function (c) {
          var td = el('td', c.num ? 'num' : null);
          if (c.draw) add(td, c.draw(s));
          else {
            var dot = el('span', 'system-dot');
            dot.style.background = SYSTEM_COLOURS[i % SYSTEM_COLOURS.length];
            add(td, dot, nameNode('span', 'system-name', s));
          }
          add(tr, td);
        });
        add(tbody, tr);
      });
    }
    columns.forEach(function (c, ci) {
      var th = el('th', 'sortable' + (c.num ? ' num' : ''), c.title);
      th.addEventListener('click', function () {
        sortDesc = sortColumn === ci ? !sortDesc : !!c.num;
        sortColumn = ci;
        order.sort(function (a, b) {
          var x = c.value(systems[a]); var y = c.value(systems[b]);
          var r;
          if (c.text) r = String(x).localeCompare(String(y));
          else r = (isNum(x) ? x : -Infinity) - (isNum(y) ? y : -Infinity);
          return (sortDesc ? -r : r) || a - b;
        });
        Array.prototype.forEach.call(headRow.children, function (t) { t.classList.remove('sorted-asc', 'sorted-desc'); });
        th.classList.add(sortDesc ? 'sorted-desc' : 'sorted-asc');
        fill();
      });
      add(headRow, th);
    });
    add(table, add(el('thead'), headRow), tbody);
    fill();
    add(card, add(el('div', 'table-scroll'), table));
    var note = el('p', 'muted small', 'Scores ×100. ' + (multi
      ? 'Δ is the difference to the baseline (the first system)' + (anyP ? '; * marks a p-value below 0.05' : '') + '. Click a heading to sort.'
      : 'One system: no comparison with a baseline. Click a heading to sort.'));
    note.id = 'systems-note';
    add(card, note);
    add(app, card);
  }

  // ---- charts -------------------------------------------------------------------

  function chartFrame(title, width, height) {
    var box = el('div', 'chart');
    add(box, el('h3', null, title));
    var root = svg('svg', { viewBox: '0 0 ' + width + ' ' + height, role: 'img' });
    add(box, root);
    return { box: box, root: root };
  }

  // Systems from the best to the worst by the first score: every chart lists them so.
  function rankedSystems() {
    var order = systems.map(function (s, i) { return i; });
    function main(i) { var f = systems[i].scores[0]; return f && isNum(f[1]) ? f[1] : -Infinity; }
    order.sort(function (a, b) { return main(b) - main(a) || a - b; });
    return order;
  }
  function colourOf(si) { return SYSTEM_COLOURS[si % SYSTEM_COLOURS.length]; }
  // A system's label in a chart: its name (shortened past `room` characters), the file as the tooltip.
  function chartLabel(s, x, y, room) {
    var label = s.name.length > room ? s.name.slice(0, room - 1) + '…' : s.name;
    var text = svg('text', { x: x, y: y, 'text-anchor': 'end', 'class': 'system-label' }, label);
    add(text, svg('title', {}, s.name + (s.file && s.file !== s.name ? ' (' + s.file + ')' : '')));
    return text;
  }

  var ROW_H = 18;
  var LABEL_W = 150;

  // Horizontal bars, one per system from the best down, for each score: with 10 systems every name stays legible.
  function drawScoreChart(parent) {
    var names = [];
    systems.forEach(function (s) { s.scores.forEach(function (sc) { if (names.indexOf(sc[0]) < 0) names.push(sc[0]); }); });
    var ranked = rankedSystems();
    var W = 520, R = 56, T = 4, gap = 26;
    var H = T + names.length * (ranked.length * ROW_H + gap) + 8;
    var frame = chartFrame('Scores (×100), best first', W, H);
    frame.box.id = 'chart-scores';
    var plotW = W - LABEL_W - R;
    var y = T;
    names.forEach(function (name) {
      function find(s) { for (var i = 0; i < s.scores.length; i++) if (s.scores[i][0] === name) return s.scores[i]; return null; }
      var max = 0;
      systems.forEach(function (s) { var f = find(s); if (f) max = Math.max(max, isNum(f[1]) ? f[1] : 0, f[2] && isNum(f[2][3]) ? f[2][3] : 0); });
      max = Math.min(1, Math.ceil((max || 1) * 10) / 10) || 1;
      // An error rate (TER, the score array's sixth item true) ranks the lowest first.
      var lower = systems.some(function (s) { var f = find(s); return f && f[5] === true; });
      add(frame.root, svg('text', { x: LABEL_W, y: y + 12, 'class': 'panel-title' },
        scoreName(name) + (lower ? ' (lower is better)' : '')));
      y += 18;
      var order = ranked.slice().sort(function (a, b) {
        var fa = find(systems[a]), fb = find(systems[b]);
        var worst = lower ? Infinity : -Infinity;
        var va = fa && isNum(fa[1]) ? fa[1] : worst, vb = fb && isNum(fb[1]) ? fb[1] : worst;
        return (lower ? va - vb : vb - va) || a - b;
      });
      order.forEach(function (si) {
        var s = systems[si];
        var f = find(s);
        var v = f && isNum(f[1]) ? f[1] : 0;
        add(frame.root, chartLabel(s, LABEL_W - 6, y + ROW_H / 2 + 4, 24));
        var rect = svg('rect', { x: LABEL_W, y: y + 3, width: Math.max(0, plotW * v / max), height: ROW_H - 6, fill: colourOf(si), rx: 2 });
        rect.setAttribute('data-system', String(si));
        add(rect, svg('title', {}, s.name + ', ' + scoreName(name) + ': ' + (f ? pct(f[1]) : '–')));
        add(frame.root, rect);
        if (f && f[2] && isNum(f[2][2]) && isNum(f[2][3])) {
          add(frame.root, svg('line', { x1: LABEL_W + plotW * f[2][2] / max, x2: LABEL_W + plotW * f[2][3] / max,
            y1: y + ROW_H / 2, y2: y + ROW_H / 2, 'class': 'whisker' }));
        }
        add(frame.root, svg('text', { x: W - R + 6, y: y + ROW_H / 2 + 4 }, f ? pct(f[1]) : '–'));
        y += ROW_H;
      });
      y += gap - 18;
    });
    add(parent, frame.box);
  }

  // Small multiples: a column per n-gram order, a row per system from the best down, names once on the left.
  function gridChart(parent, id, title, legendRows, drawCell) {
    var ranked = rankedSystems();
    var W = 520, R = 8, T = 22, B = 6 + legendRows * 16;
    var H = T + ranked.length * ROW_H + B;
    var frame = chartFrame(title, W, H);
    frame.box.id = id;
    var panelW = (W - LABEL_W - R) / data.maxN;
    for (var n = 0; n < data.maxN; n++) {
      var x0 = LABEL_W + n * panelW;
      add(frame.root, svg('text', { x: x0 + panelW / 2, y: T - 8, 'text-anchor': 'middle' }, 'n = ' + (n + 1)));
      add(frame.root, svg('line', { x1: x0 + 2, x2: x0 + 2, y1: T - 2, y2: T + ranked.length * ROW_H, 'class': 'axis' }));
    }
    ranked.forEach(function (si, row) {
      var s = systems[si];
      var y = T + row * ROW_H;
      add(frame.root, chartLabel(s, LABEL_W - 6, y + ROW_H / 2 + 4, 24));
      for (var k = 0; k < data.maxN; k++) drawCell(frame.root, s, si, k, LABEL_W + k * panelW + 2, y + 3, panelW - 8, ROW_H - 6);
    });
    return { frame: frame, legendY: T + ranked.length * ROW_H + 14, W: W };
  }

  function drawPrecisionChart(parent) {
    var max = 0;
    systems.forEach(function (s) { s.orders.forEach(function (o) { if (o[5] > 0) max = Math.max(max, o[0] / o[5]); }); });
    max = Math.min(1, Math.ceil((max || 1) * 10) / 10);
    var chart = gridChart(parent, 'chart-precision', 'Precision by n-gram order (bar: 0–' + rounded(max * 100, 0) + '%)', 0,
      function (root, s, si, n, x, y, w, h) {
        var o = s.orders[n];
        var v = o && o[5] > 0 ? o[0] / o[5] : 0;
        var room = 26;  // for the figure after the bar
        var rect = svg('rect', { x: x, y: y, width: Math.max(0, (w - room) * v / max), height: h, fill: colourOf(si), rx: 2 });
        add(rect, svg('title', {}, s.name + ', order ' + (n + 1) + ': ' + rounded(v * 100, 2) + '%'));
        add(root, rect);
        add(root, svg('text', { x: x + w, y: y + h - 2, 'text-anchor': 'end', 'class': 'cell-value' }, rounded(v * 100, 1)));
      });
    add(parent, chart.frame.box);
  }

  function drawCreditChart(parent) {
    var parts = [['full', 1, 'var(--full)'], ['partial', 2, 'var(--partial)'], ['repaired', 3, 'var(--repaired)'], ['unmatched', 4, 'var(--none)']];
    var chart = gridChart(parent, 'chart-credit', 'Credit by n-gram order (share of the candidate n-grams)', 1,
      function (root, s, si, n, x, y, w, h) {
        var o = s.orders[n] || [0, 0, 0, 0, 0, 0];
        var total = o[1] + o[2] + o[3] + o[4];
        parts.forEach(function (p) {
          var pw = total > 0 ? w * o[p[1]] / total : 0;
          if (pw <= 0) return;
          var rect = svg('rect', { x: x, y: y, width: pw, height: h, fill: p[2] });
          add(rect, svg('title', {}, s.name + ', order ' + (n + 1) + ', ' + p[0] + ': ' + grouped(o[p[1]]) + ' of ' + grouped(o[5]) + ' n-grams'));
          add(root, rect);
          x += pw;
        });
      });
    var lx = LABEL_W;
    parts.forEach(function (p) {
      add(chart.frame.root, svg('rect', { x: lx, y: chart.legendY - 9, width: 10, height: 10, fill: p[2] }),
        svg('text', { x: lx + 14, y: chart.legendY }, p[0]));
      lx += 30 + p[0].length * 6.5;
    });
    add(parent, chart.frame.box);
  }

  function drawCharts() {
    var card = el('section', 'card');
    card.id = 'charts';
    add(card, el('h2', null, 'Charts'));
    var grid = el('div', 'charts');
    drawScoreChart(grid);
    drawPrecisionChart(grid);
    drawCreditChart(grid);
    add(card, grid);
    var table = el('table', 'small');
    table.id = 'order-table';
    var head = el('tr');
    ['System', 'n', 'Full', 'Partial', 'Repaired', 'Unmatched', 'Candidate n-grams', 'Weighted matches', 'Precision'].forEach(function (t, i) {
      add(head, el('th', i > 1 ? 'num' : null, t));
    });
    var body = el('tbody');
    systems.forEach(function (s) {
      s.orders.forEach(function (o, n) {
        add(body, add(el('tr'), n === 0 ? nameNode('td', null, s) : el('td'), el('td', null, n + 1), el('td', 'num', grouped(o[1])),
          el('td', 'num', grouped(o[2])), el('td', 'num', grouped(o[3])), el('td', 'num', grouped(o[4])),
          el('td', 'num', grouped(o[5])), el('td', 'num', fixed(o[0], 2)), el('td', 'num', o[5] > 0 ? pct(o[0] / o[5]) + '%' : '–')));
      });
    });
    add(table, add(el('thead'), head), body);
    var more = el('details');
    add(more, el('summary', null, 'Figures by order'), add(el('div', 'table-scroll'), table));
    add(card, more);
    add(app, card);
  }

  // ---- sentences ------------------------------------------------------------

  var view = { filter: '', mode: 'all', system: 1, sortKey: 'id', sortDesc: false, page: 0, rows: null, open: -1, order: 1 };
  var sentenceBody, pagerInfo, prevButton, nextButton, detailBox, sentenceHead, redrawHead;

  // Picks the system compared with the baseline, in the table and the opened sentence.
  function chooseSystem(si, quiet) {
    if (!(si >= 1 && si < systems.length)) return;
    view.system = si;
    var picker = document.getElementById('system-picker');
    if (picker) picker.value = String(si);
    if (view.sortKey.charAt(0) === 'd') view.sortKey = 'd' + si;
    if (view.sortKey.charAt(0) === 'c' && view.sortKey !== 'c0') view.sortKey = 'c' + si;
    view.rows = null;
    redrawHead();
    drawRows();
    if (view.open >= 0) openSentence(view.open);
    if (!quiet) writeHash();
  }
  function writeHash() {
    var hash = view.open >= 0 ? '#s=' + (view.open + 1) + '&o=' + view.order : '#';
    if (multi && view.system !== 1) hash += (hash === '#' ? '' : '&') + 'c=' + (view.system + 1);
    if (location.hash !== hash && !(hash === '#' && location.hash === '')) history.replaceState(null, '', hash);
  }

  function delta(s, i) {
    var a = systems[s].score[i], b = systems[0].score[i];
    return isNum(a) && isNum(b) ? a - b : NaN;
  }
  function sortValue(key, i) {
    if (key === 'id') return i;
    if (key.charAt(0) === 's') return systems[+key.slice(1)].score[i];
    if (key.charAt(0) === 'd') return delta(+key.slice(1), i);
    if (key.charAt(0) === 'c') return systems[+key.slice(1)].clen[i];
    if (key === 'r') return systems[0].rlen[i];
    return i;
  }

  // Each text lower-cased once, when a filter first needs it.
  var lowered = null;
  function lowerText(id) {
    if (typeof id !== 'number' || id < 0 || id >= texts.length) return '';
    if (!lowered) lowered = new Array(texts.length);
    var t = lowered[id];
    if (t === undefined) t = lowered[id] = plainWritten(texts[id].toLowerCase());
    return t;
  }
  // The systems shown beside the compared pair, in input order.
  function otherSystems() {
    var out = [];
    for (var si = 1; si < systems.length; si++) if (si !== view.system) out.push(si);
    return out;
  }

  function computeRows() {
    var rows = [];
    var needle = view.filter.toLowerCase();
    for (var i = 0; i < sentenceCount; i++) {
      if (needle) {
        var hit = false;
        for (var s = 0; s < systems.length && !hit; s++) hit = lowerText(systems[s].cand[i]).indexOf(needle) >= 0;
        for (var r = 0; r < data.refs.length && !hit; r++) hit = lowerText(data.refs[r][i]).indexOf(needle) >= 0;
        for (s = 0; s < systems.length && !hit && systems[s].wcand; s++) hit = lowerText(systems[s].wcand[i]).indexOf(needle) >= 0;
        for (r = 0; data.wrefs && r < data.wrefs.length && !hit; r++) hit = lowerText(data.wrefs[r][i]).indexOf(needle) >= 0;
        if (!hit) continue;
      }
      rows.push(i);
    }
    var key = view.sortKey, desc = view.sortDesc;
    if (view.mode !== 'all' && multi) {
      key = 'd' + view.system;
      desc = view.mode === 'wins';
      rows = rows.filter(function (i) { var d = delta(view.system, i); return desc ? d > 0 : d < 0; });
    }
    rows.sort(function (a, b) {
      var x = sortValue(key, a), y = sortValue(key, b);
      var r = (isNum(x) ? x : -Infinity) - (isNum(y) ? y : -Infinity);
      return (desc ? -r : r) || a - b;
    });
    view.rows = rows;
  }

  function scoreCell(s, i, className) {
    var td = el('td', 'num' + (className ? ' ' + className : ''), pct(s.score[i]));
    return td;
  }

  function drawRows() {
    if (!view.rows) computeRows();
    var rows = view.rows;
    var pages = Math.max(1, Math.ceil(rows.length / PAGE_SIZE));
    view.page = Math.min(view.page, pages - 1);
    sentenceBody.textContent = '';
    var start = view.page * PAGE_SIZE;
    var chosen = multi ? systems[view.system] : null;
    var others = otherSystems();
    for (var r = start; r < Math.min(rows.length, start + PAGE_SIZE); r++) {
      var i = rows[r];
      var tr = el('tr', i === view.open ? 'open' : null);
      tr.setAttribute('data-sentence', String(i + 1));
      add(tr, el('td', 'num', i + 1));
      add(tr, scoreCell(systems[0], i));
      if (chosen) {
        add(tr, scoreCell(chosen, i));
        var d = delta(view.system, i);
        add(tr, el('td', 'num ' + (d > 0 ? 'win' : d < 0 ? 'loss' : 'muted'), signedPct(d)));
      }
      var lengths = isNum(systems[0].clen[i]) ? String(systems[0].clen[i]) : '–';
      if (chosen) lengths += ' / ' + (isNum(chosen.clen[i]) ? chosen.clen[i] : '–');
      add(tr, el('td', 'num', lengths));
      add(tr, el('td', 'num', isNum(systems[0].rlen[i]) ? systems[0].rlen[i] : '–'));
      others.forEach(function (si) { add(tr, scoreCell(systems[si], i, 'other')); });
      var written = writtenCandidateOf(systems[0], i);
      var text = el('td', 'text', written === null ? candidateOf(systems[0], i) : plainWritten(written));
      text.title = written === null ? text.textContent : text.textContent + '\n' + candidateOf(systems[0], i);
      add(tr, text);
      tr.addEventListener('click', openFromRow.bind(null, i));
      add(sentenceBody, tr);
    }
    if (rows.length === 0) {
      var empty = el('td', 'empty', 'No sentence matches.');
      empty.colSpan = 99;
      add(sentenceBody, add(el('tr'), empty));
    }
    pagerInfo.textContent = rows.length === 0 ? '0 sentences' :
      (start + 1) + '–' + Math.min(rows.length, start + PAGE_SIZE) + ' of ' + rows.length + ' sentences' +
      (rows.length < sentenceCount ? ' (of ' + sentenceCount + ')' : '');
    prevButton.disabled = view.page === 0;
    nextButton.disabled = view.page >= pages - 1;
  }

  function openFromRow(i) {
    openSentence(i);
    writeHash();
  }

  function drawSentences() {
    var card = el('section', 'card');
    card.id = 'sentences';
    add(card, el('h2', null, 'Sentences'));
    var bar = el('div', 'toolbar');
    var search = el('input');
    search.type = 'search';
    search.placeholder = 'Filter by text in a candidate or reference…';
    var timer = 0;
    search.addEventListener('input', function () {
      clearTimeout(timer);
      timer = setTimeout(function () { view.filter = search.value; view.page = 0; view.rows = null; drawRows(); }, 120);
    });
    add(bar, search);
    if (multi) {
      var mode = el('select');
      mode.id = 'view-mode';
      [['all', 'All sentences'], ['wins', 'Largest wins'], ['losses', 'Largest losses']].forEach(function (m) {
        var opt = el('option', null, m[1]); opt.value = m[0]; add(mode, opt);
      });
      mode.addEventListener('change', function () { view.mode = mode.value; view.page = 0; view.rows = null; drawRows(); });
      add(bar, mode);
      // The system compared with the baseline; the others' scores stay in narrow columns.
      var which = el('select');
      which.id = 'system-picker';
      systems.forEach(function (s, si) {
        if (si === 0) return;
        var o = el('option', null, s.name + ' vs ' + systems[0].name);
        o.value = String(si);
        if (s.file) o.title = s.file;
        add(which, o);
      });
      which.value = String(view.system);
      which.disabled = systems.length < 3;
      which.addEventListener('change', function () { chooseSystem(+which.value); });
      add(bar, add(el('label', 'muted small', 'Compare '), which));
    }
    add(card, bar);
    var table = el('table');
    table.id = 'sentence-table';
    var head = el('tr');
    sentenceHead = head;
    function sortable(title, key, className, s) {
      var th = s ? nameNode('th', 'sortable num' + (className ? ' ' + className : ''), s) : el('th', 'sortable num' + (className ? ' ' + className : ''), title);
      th.setAttribute('data-key', key);
      th.addEventListener('click', function () {
        view.sortDesc = view.sortKey === key ? !view.sortDesc : key !== 'id';
        view.sortKey = key;
        view.mode = 'all';
        var m = document.getElementById('view-mode'); if (m) m.value = 'all';
        view.rows = null;
        Array.prototype.forEach.call(head.children, function (t) { t.classList.remove('sorted-asc', 'sorted-desc'); });
        th.classList.add(view.sortDesc ? 'sorted-desc' : 'sorted-asc');
        drawRows();
      });
      add(head, th);
    }
    function drawHead() {
      head.textContent = '';
      sortable('#', 'id');
      sortable(null, 's0', 'wrap', systems[0]);
      if (multi) {
        sortable(null, 's' + view.system, 'wrap', systems[view.system]);
        sortable('Δ', 'd' + view.system);
      }
      // One column of lengths: the baseline's, then the compared system's (sorted by the baseline's).
      sortable(multi ? 'len' : 'len', 'c0');
      if (multi) head.lastChild.title = 'tokens of ' + systems[0].name + ' / ' + systems[view.system].name;
      sortable('ref len', 'r');
      otherSystems().forEach(function (si) { sortable(null, 's' + si, 'other', systems[si]); });
      var last = el('th', null, 'Candidate (');
      add(last, nameNode('span', null, systems[0]), ')');
      add(head, last);
      Array.prototype.forEach.call(head.children, function (t) {
        if (t.getAttribute('data-key') === view.sortKey) t.classList.add(view.sortDesc ? 'sorted-desc' : 'sorted-asc');
      });
    }
    redrawHead = drawHead;
    drawHead();
    sentenceBody = el('tbody');
    add(table, add(el('thead'), head), sentenceBody);
    add(card, add(el('div', 'table-scroll sentence-scroll'), table));
    var pager = el('div', 'pager');
    prevButton = el('button', null, '‹ Previous');
    nextButton = el('button', null, 'Next ›');
    pagerInfo = el('span', 'muted');
    prevButton.addEventListener('click', function () { view.page--; drawRows(); });
    nextButton.addEventListener('click', function () { view.page++; drawRows(); });
    add(pager, prevButton, nextButton, pagerInfo);
    add(card, pager);
    var note = el('p', 'muted small', 'Sentence ' + scoreName(data.sentenceScore) + ' ×100' + (multi ? '; Δ: the compared system against the baseline' : '') +
      (systems.length > 2 ? '; the other systems\u2019 scores in the narrow columns' : '') +
      '; lengths in tokens as scored (' + (multi ? 'len: the baseline\u2019s / the compared system\u2019s; ' : '') +
      'ref len: the closest reference). Click a row to see how every n-gram was credited.' +
      (data.wrefs ? ' Words are shown as the files wrote them (stems in bold), the n-grams as scored; a word\u2019s tooltip shows it as scored.' : ''));
    add(card, note);
    add(app, card);
    detailBox = el('section', 'card detail');
    detailBox.id = 'detail';
    detailBox.hidden = true;
    add(app, detailBox);
    drawRows();
  }

  // ---- one sentence ----------------------------------------------------------

  function itemLabel(item) {
    var parts = [];
    if (item.kind === 'F') parts.push(item.count > 1 || item.credit !== item.count ? 'full, ' + fixed(item.credit, 2) + ' of ' + item.count : 'full');
    if (item.kind === 'P') {
      var rules = wordRules(item.rules).filter(Boolean);
      var rel = wordCredits(item.words).map(function (w) { return relationName(w.relation); }).filter(Boolean);
      parts.push('partial: ' + rules.concat(rel).join('; ') + (rules.length + rel.length ? ', ' : '') + fixed(item.credit, 2));
    }
    if (item.kind === 'R') parts.push('repaired, distance ' + item.distance + ', ' + fixed(item.credit, 2));
    if (item.kind === 'N') parts.push('no match');
    if (item.kind === 'C') parts.push('no match; closest at distance ' + item.distance);
    return parts.join('');
  }

  function referenceText(item, refTokens) {
    if (item.refPlace) {
      var t = refTokens[item.refPlace[0]];
      if (t) return t.tokens.slice(item.refPlace[1], item.refPlace[1] + item.ngram.split(' ').length).join(' ');
    }
    return item.ref;
  }

  function tokenLine(label, tokensInfo, classes, id) {
    var line = el('div', 'line');
    add(line, el('span', 'label', label));
    var content = el('span', 'content');
    if (id) content.id = id;
    var scoredAt = {};
    tokensInfo.index.forEach(function (d, s) { scoredAt[d] = s; });
    tokensInfo.all.forEach(function (t, d) {
      var s = scoredAt[d];
      var className = 'tok' + (s === undefined ? ' dropped' : (classes && classes[s] ? ' ' + classes[s] : ''));
      var span;
      if (tokensInfo.written) {
        span = writtenNode(el('span', className + ' written'), tokensInfo.written[d]);
        span.title = t;  // as scored
      } else {
        span = el('span', className, t);
      }
      if (s !== undefined) span.setAttribute('data-token', String(s));
      add(content, span, ' ');
    });
    add(line, content);
    return line;
  }

  function markupLine(label, states, tokensInfo) {
    var line = el('div', 'line');
    add(line, el('span', 'label', label));
    var content = el('span', 'content');
    if (!states) { add(content, el('span', 'muted', '–')); add(line, content); return line; }
    if (states.charAt(0) === '=') { add(content, el('span', 'mono', states.slice(1))); add(line, content); return line; }
    var chunk = null;
    tokensInfo.tokens.forEach(function (t, i) {
      var st = states.charAt(i);
      if (st === 'b' || st === 's') { chunk = el('span', 'chunk'); add(content, chunk); }
      if (chunk) add(chunk, el('span', 'tok', t)); else add(content, el('span', 'unaligned', t));
      if (st === 'e' || st === 's') chunk = null;
    });
    add(line, content);
    return line;
  }

  function openSentence(i) {
    if (i < 0 || i >= sentenceCount) return;
    view.open = i;
    Array.prototype.forEach.call(sentenceBody.children, function (tr) {
      tr.classList.toggle('open', tr.getAttribute('data-sentence') === String(i + 1));
    });
    var box = detailBox;
    box.textContent = '';
    box.hidden = false;
    var head = el('div', 'detail-head');
    add(head, el('h2', null, 'Sentence ' + (i + 1)));
    var orders = el('span', 'orders');
    add(orders, el('span', 'muted', 'n-gram order '));
    for (var n = 1; n <= data.maxN; n++) {
      var b = el('button', n === view.order ? 'active' : null, n);
      b.addEventListener('click', (function (order) { return function () {
        view.order = order; openSentence(i); writeHash();
      }; })(n));
      add(orders, b);
    }
    var close = el('button', null, 'Close');
    close.addEventListener('click', function () { document.body.classList.remove('focus'); box.hidden = true; view.open = -1; writeHash(); drawRows(); });
    add(head, add(el('span'), orders, ' ', close));
    add(box, head);

    var refs = referencesOf(i);
    var writtenRefs = writtenReferencesOf(i);
    var refTokens = refs.map(function (text, j) { return scored(text, writtenRefs ? writtenRefs[j] : null); });
    var order = view.order;
    var shown = multi ? [0, view.system] : [0];
    shown.forEach(function (si) {
      var s = systems[si];
      var block = el('div', 'system-block');
      block.setAttribute('data-system', String(si));
      var title = add(el('h3'), nameNode('span', 'system-name', s), (si === 0 && multi ? ' (baseline)' : '') + ' · ' + scoreName(data.sentenceScore) + ' ' + pct(s.score[i]) +
        (si > 0 ? ' (Δ ' + signedPct(delta(si, i)) + ')' : '') + ' · ' + (isNum(s.clen[i]) ? s.clen[i] : '–') + ' tokens');
      add(block, title);
      var cand = scored(candidateOf(s, i), writtenCandidateOf(s, i));
      var items = orderItems(s, i, order, cand, refTokens);
      // Candidate tokens: in order 1 each token shows its own credit.
      var tokenClasses = [];
      if (items && order === 1) items.forEach(function (it) { it.positions.forEach(function (p) { tokenClasses[p] = 'k-' + it.kind; }); });
      add(block, tokenLine('Candidate', cand, tokenClasses));
      // References: tokens of the reference n-grams credit came from.
      refTokens.forEach(function (rt, j) {
        var classes = [];
        if (items) {
          items.forEach(function (it) {
            var k = it.kind;
            if (k === 'N') return;
            var places = [];
            if (it.refPlace && it.refPlace[0] === j) places.push(it.refPlace[1]);
            if (k === 'F') {
              for (var p = 0; p + order <= rt.tokens.length; p++) if (rt.tokens.slice(p, p + order).join(' ') === it.ngram) places.push(p);
            }
            places.forEach(function (p) {
              for (var q = p; q < p + order; q++) {
                var old = classes[q] ? classes[q].slice(2) : null;
                if (k !== 'C' && (!old || KIND_RANK[k] > KIND_RANK[old])) classes[q] = 'k-' + k;
              }
            });
          });
        }
        add(block, tokenLine('Reference ' + (j + 1), rt, classes));
      });
      // Every n-gram of the order, in sentence order.
      var chipsLine = el('div', 'line');
      add(chipsLine, el('span', 'label', order + '-grams'));
      var chips = el('span', 'content');
      chips.setAttribute('data-order', String(order));
      if (!items) add(chips, el('span', 'muted', 'no credit details recorded'));
      else {
        var byStart = [];
        items.forEach(function (it) { it.positions.forEach(function (p) { byStart[p] = it; }); });
        var shown = 0;
        byStart.forEach(function (it, p) {
          var chip = el('span', 'ng k-' + it.kind, it.ngram);
          chip.setAttribute('data-kind', it.kind);
          chip.title = itemLabel(it);
          chip.setAttribute('data-start', String(p));
          add(chips, chip);
          shown++;
        });
        items.forEach(function (it) {
          if (it.positions.length === 0) {
            var chip = el('span', 'ng k-' + it.kind, it.ngram);
            chip.setAttribute('data-kind', it.kind);
            chip.title = itemLabel(it);
            add(chips, chip);
            shown++;
          }
        });
        if (!shown) add(chips, el('span', 'muted', 'none (the sentence is shorter than ' + order + ' tokens)'));
      }
      add(chipsLine, chips);
      add(block, chipsLine);
      // The credits that need words: partial, repaired, closest, clipped.
      if (items) {
        var table = el('table', 'ngram-table');
        var hr = el('tr');
        ['n-gram', 'credit', 'how', 'reference n-gram'].forEach(function (t, k) { add(hr, el('th', k === 1 ? 'num' : null, t)); });
        var body = el('tbody');
        items.forEach(function (it) {
          if (it.kind === 'N' || (it.kind === 'F' && it.credit === it.count)) return;
          var how = el('td');
          add(how, el('span', 'kind', KIND_NAMES[it.kind]), ' ');
          if (it.kind === 'F') add(how, 'clipped to ' + fixed(it.credit, 2) + ' of ' + it.count + ' occurrences');
          if (it.kind === 'P') {
            var rules = wordRules(it.rules);
            var words = wordCredits(it.words);
            var cw = it.ngram.split(' ');
            var list = el('div', 'small');
            cw.forEach(function (w, k) {
              var wc = words[k] || { relation: '', credit: null };
              var bits = [];
              if (wc.relation) bits.push(relationName(wc.relation));
              if (rules[k]) bits.push(rules[k]);
              add(list, add(el('div'), el('span', 'mono', w), ': ' + (bits.length ? bits.join(', ') : 'same word or root') +
                (wc.credit !== null ? ' → ' + fixed(wc.credit, 2) : '')));
            });
            var creditsKnown = words.length === cw.length && words.every(function (w) { return w.credit !== null; });
            add(how, (wordRules(it.rules).filter(Boolean).join('; ') || relationName((words.filter(function (w) { return w.relation; })[0] || {}).relation) || '') + ', ' + fixed(it.credit, 2));
            add(how, list);
            if (creditsKnown && cw.length > 1) {
              add(how, el('div', 'small muted', 'harmonic mean: ' + cw.length + ' / (' + words.map(function (w) { return '1/' + fixed(w.credit, 2); }).join(' + ') + ')'));
            }
          }
          if (it.kind === 'R') add(how, 'from the original n-gram at distance ' + it.distance + ', credit ' + fixed(it.credit, 2));
          if (it.kind === 'C') add(how, 'closest reference n-gram at distance ' + it.distance);
          var ref = referenceText(it, refTokens);
          add(body, add(el('tr', null), add(el('td'), el('span', 'ng k-' + it.kind, it.ngram)), el('td', 'num', fixed(it.credit, 2)), how,
            el('td', 'mono', ref === null || ref === undefined ? '' : ref)));
        });
        if (body.children.length) {
          add(table, add(el('thead'), hr), body);
          add(block, table);
        }
      }
      if (s.mc) {
        add(block, el('h3', 'small muted', 'METEOR alignment with reference 1'));
        add(block, markupLine('Candidate', s.mc[i], cand));
        add(block, markupLine('Reference 1', s.mr[i], refTokens[0] || scored('')));
      }
      add(box, block);
    });
    // The other systems on this sentence, compact; a click compares one with the baseline.
    var others = otherSystems();
    if (others.length) {
      var compact = el('div', 'system-block others');
      compact.id = 'other-systems';
      add(compact, el('h3', 'small muted', 'The other systems on this sentence (click one to compare it with the baseline)'));
      var list = el('div', 'other-list');
      others.forEach(function (si) {
        var s = systems[si];
        var chip = el('button', 'other-system');
        chip.setAttribute('data-system', String(si));
        add(chip, nameNode('span', 'system-name', s), ' ', el('span', 'num', pct(s.score[i])), ' ',
          el('span', 'small ' + (delta(si, i) > 0 ? 'win' : delta(si, i) < 0 ? 'loss' : 'muted'), signedPct(delta(si, i))));
        chip.addEventListener('click', function () { chooseSystem(si); });
        add(list, chip);
      });
      add(compact, list);
      add(box, compact);
    }
    // Hovering an n-gram marks its tokens in the candidate.
    box.querySelectorAll('.ng[data-start]').forEach(function (chip) {
      var block = chip.closest('.system-block');
      var start = +chip.getAttribute('data-start');
      function mark(on) {
        chip.classList.toggle('hl', on);
        block.querySelectorAll('.line:first-of-type .tok[data-token]').forEach(function (t) {
          var k = +t.getAttribute('data-token');
          t.classList.toggle('hl', on && k >= start && k < start + order);
        });
      }
      chip.addEventListener('mouseenter', function () { mark(true); });
      chip.addEventListener('mouseleave', function () { mark(false); });
    });
  }

  // ---- legend ----------------------------------------------------------------------

  function drawLegend() {
    var card = el('section', 'card legend');
    card.id = 'legend';
    add(card, el('h2', null, 'Legend'));
    var dl = el('dl');
    function entry(term, text) { add(dl, term, add(el('dd'), text)); }
    [['F', 'full', 'an identical reference n-gram; credit is the count, clipped to what the references hold'],
     ['P', 'partial', 'related roots or feasible suffix pairs; credit is the n-gram’s weight, e.g. “+dA «» +yA, 0.80”'],
     ['R', 'repaired', 'repaired from the closest reference n-gram within the distance threshold (morpheme edits per word); shown with its distance'],
     ['N', 'no match', 'no credit'],
     ['C', 'no match, closest logged', 'no credit; the closest reference n-gram and its distance are shown']].forEach(function (k) {
      var dt = el('dt');
      var sw = el('span', 'swatch k-' + k[0], k[1]);
      sw.setAttribute('data-kind', k[0]);
      add(dt, sw);
      entry(dt, k[2]);
    });
    entry(el('dt', null, 'Rules'), add(el('span'), 'one field per word between slashes, e.g. ', el('code', null, '/(+dA«»+yA)/-/'),
      ': “-” means the word needed no rule; “(a«»b)” means the feasible pair a «» b was used, the morpheme a on one side corresponding to b on the other (“^” marks a word’s start, “$” its end).'));
    entry(el('dt', null, 'Synonym, hypernym'), 'a word whose root differs from the reference word’s root earns the synonym credit or the credit of its hypernym level (1–3); the report names the relation that the weights show.');
    entry(el('dt', null, 'Word credit'), add(el('span'), el('span', 'formula mono', 'word credit = root credit × product of the pair penalties'), el('br'),
      'root credit: 1 for the same root, else the synonym or hypernym-level credit.'));
    entry(el('dt', null, 'N-gram weight'), add(el('span'), el('span', 'formula mono', 'weight = n / (1/w₁ + … + 1/wₙ)'), el('br'),
      'the harmonic mean of the word credits w₁…wₙ: a bigram of an identical word (1) and a word credited 0.80 weighs 2 / (1 + 1.25) = 0.89.'));
    entry(el('dt', null, 'METEOR alignment'), add(el('span'), el('span', 'chunk', 'aligned words'), ' form a chunk; ', el('span', 'unaligned', 'grey'), ' words are not aligned.'));
    add(card, dl);
    add(app, card);
  }

  // ---- start -------------------------------------------------------------------------

  drawHeader();
  drawSystems();
  drawCharts();
  if (typeof kestarDrawAnalysis === 'function') kestarDrawAnalysis(data.analysis, app, fixed);
  drawSentences();
  drawLegend();

  function fromHash() {
    var m = /[#&]s=(\d+)/.exec(location.hash);
    var o = /[#&]o=(\d+)/.exec(location.hash);
    var c = /[#&]c=(\d+)/.exec(location.hash);
    if (o) view.order = Math.max(1, Math.min(data.maxN, +o[1]));
    if (c && multi && +c[1] >= 2 && +c[1] <= systems.length && +c[1] - 1 !== view.system) chooseSystem(+c[1] - 1, true);
    if (m) {
      var i = +m[1] - 1;
      // Page to the sentence so its row is on screen.
      var at = view.rows.indexOf(i);
      if (at >= 0) { view.page = Math.floor(at / PAGE_SIZE); drawRows(); }
      var before = performance.now();
      openSentence(i);
      document.body.setAttribute('data-detail-ms', String(Math.round((performance.now() - before) * 10) / 10));
      // "focus" shows the sentence alone under the header: a link to share one sentence.
      document.body.classList.toggle('focus', /[#&]focus\b/.test(location.hash));
    }
  }
  window.addEventListener('hashchange', fromHash);
  fromHash();
  // How long parsing the data and drawing the first view took, for the benchmark.
  document.body.setAttribute('data-ready-ms', String(Math.round(performance.now())));
  // How many boxes are wider than their room (the page, the tables' scroll boxes): 0 when nothing is cut off.
  var cut = document.documentElement.scrollWidth > window.innerWidth ? 1 : 0;
  document.querySelectorAll('.table-scroll').forEach(function (box) { if (box.offsetParent && box.scrollWidth > box.clientWidth + 1) cut++; });
  document.body.setAttribute('data-cut', String(cut));
  document.body.setAttribute('data-ready', 'true');
})();

// Dashboard page: the call statistics of a period as figure cards and charts, and the channel
// drop alerts as a banner. The charts are drawn here as SVG (and the horizontal bars as plain
// elements), with no chart library, so the page works offline; every colour is a style sheet
// variable, so the charts follow the theme. Needs jalaali-core.js, i18n.js (toFarsiNum, ui) and
// jalali-picker.js (attachJalaliPicker, gToJ, formatJalali, JALALI_MONTHS).
'use strict';

(function () {
  if (!document.getElementById('chartCalls')) return;

  var SVG_NS = 'http://www.w3.org/2000/svg';
  var RESIZE_QUIET_MS = 200;
  var SLOW_HINT_MS = 2000;
  var TOOLTIP_OFFSET_PX = 14;
  var MIN_CHART_WIDTH = 320;
  var MIN_CHART_HEIGHT = 150;
  var UNLAID_HEIGHT = 120;
  var MARGIN = { left: 10, right: 10, top: 16, bottom: 26 };
  var MAX_AXIS_CAPTIONS = 6;
  var ALL_BAR_CAPTIONS_UP_TO = 8;
  var BAR_SHARE = 0.7;
  var MAX_BAR_PX = 42;
  var BAR_RADIUS = 3;
  var MIN_BAR_PX = 2;
  var DOT_RADIUS = 3.5;
  var RING_DEFAULT = 190;
  var RING_MIN = 120;
  var RING_MAX = 420;
  var DAYS_IN_WEEK = 7;

  // The palette, in order, as style sheet variables (see the dashboard rules of style.css).
  var PALETTE = ['--chart-1', '--chart-2', '--chart-3', '--chart-4', '--chart-5',
    '--chart-6', '--chart-7', '--chart-8', '--chart-9', '--chart-10'];
  var OTHER_COLOUR = '--chart-other';
  var EMPTY_RING_COLOUR = '--chart-empty';
  var WEEKDAYS = ['شنبه', 'یکشنبه', 'دوشنبه', 'سهشنبه', 'چهارشنبه', 'پنجشنبه', 'جمعه'];
  // Call types by their key without a trailing "_Call".
  var CALL_TYPES = {
    Incoming: { label: 'ورودی', colour: '--chart-1' },
    Outgoing: { label: 'خروجی', colour: '--chart-2' },
    Missed: { label: 'بیپاسخ', colour: '--chart-5' },
    Incoming_Missed: { label: 'ورودی بیپاسخ', colour: '--chart-7' },
    Outgoing_Missed: { label: 'خروجی بیپاسخ', colour: '--chart-9' },
    Voice: { label: 'گفتگو', colour: '--chart-4' }
  };
  var GRANULARITY = { hour: 'ساعتبهساعت', day: 'روزانه', month: 'ماهبهماه', year: 'سالانه' };

  var $ = function (id) { return document.getElementById(id); };
  var el = ui.el;

  var state = {
    answer: null,     // the last statistics answer, for redraws and the full-screen view
    request: 0,       // only the answer to the latest request is shown
    pickers: {},
    fullScreen: null  // the id of the chart open full screen
  };

  // ---- numbers, durations, dates ----

  function pad2(n) {
    return (n < 10 ? '0' : '') + n;
  }

  function whole(n) {
    var digits = String(Math.round(n));
    return toFarsiNum(digits.replace(/\B(?=(\d{3})+(?!\d))/g, '٬'));
  }

  function compact(n) {
    if (n >= 1000000) return toFarsiNum((n / 1000000).toFixed(1)) + 'M';
    if (n >= 1000) return toFarsiNum((n / 1000).toFixed(1).replace(/\.0$/, '')) + 'K';
    return toFarsiNum(Math.round(n));
  }

  function duration(seconds) {
    seconds = Math.max(0, Math.round(seconds || 0));
    if (seconds === 0) return toFarsiNum(0) + ' ثانیه';
    var days = Math.floor(seconds / 86400);
    var hours = Math.floor(seconds % 86400 / 3600);
    var minutes = Math.floor(seconds % 3600 / 60);
    var rest = seconds % 60;
    var parts = [];
    if (days) parts.push(toFarsiNum(days) + ' روز');
    if (hours) parts.push(toFarsiNum(hours) + ' ساعت');
    if (minutes) parts.push(toFarsiNum(minutes) + ' دقیقه');
    if (!days && !hours && (rest || !minutes)) parts.push(toFarsiNum(rest) + ' ثانیه');
    return parts.join(' ');
  }

  // Axis values of an hour or more as durations, smaller ones as compact numbers.
  function durationAxis(seconds) {
    return seconds >= 3600 ? duration(seconds) : compact(seconds);
  }

  // "۵ فروردین ۱۴۰۳" for a Gregorian YYYY-MM-DD.
  function jalaliLong(text) {
    var j = gToJ(text);
    if (!j) return '';
    return toFarsiNum(j.jd) + ' ' + JALALI_MONTHS[j.jm - 1] + ' ' + toFarsiNum(j.jy);
  }

  // "۵/۰۱" for a Gregorian YYYY-MM-DD.
  function jalaliShort(text) {
    var j = gToJ(text);
    return j ? toFarsiNum(j.jd + '/' + pad2(j.jm)) : '';
  }

  function isoOfKey(key) {
    return key.slice(0, 4) + '-' + key.slice(4, 6) + '-' + key.slice(6, 8);
  }

  // The short caption (axis) and the full one (tooltip) of a series bucket.
  function bucketCaption(granularity, key) {
    if (granularity === 'hour') {
      var day = isoOfKey(key);
      var hour = toFarsiNum(key.slice(8, 10)) + ':۰۰';
      return { short: key.slice(8, 10) === '00' ? jalaliShort(day) : hour, full: hour + ' — ' + jalaliLong(day) };
    }
    if (granularity === 'day') return { short: jalaliShort(isoOfKey(key)), full: jalaliLong(isoOfKey(key)) };
    if (granularity === 'month') {
      var j = gToJ(key.slice(0, 4) + '-' + key.slice(4, 6) + '-01');
      var month = j ? JALALI_MONTHS[j.jm - 1] + ' ' + toFarsiNum(j.jy) : toFarsiNum(key);
      return { short: month, full: month };
    }
    return { short: toFarsiNum(key), full: toFarsiNum(key) };
  }

  function localISO(date) {
    return date.getFullYear() + '-' + pad2(date.getMonth() + 1) + '-' + pad2(date.getDate());
  }

  function daysBeforeToday(days) {
    var date = new Date();
    date.setDate(date.getDate() - days);
    return localISO(date);
  }

  function callType(key) {
    var bare = String(key || '').replace(/_Call$/, '');
    var known = Object.prototype.hasOwnProperty.call(CALL_TYPES, bare) ? CALL_TYPES[bare] : null;
    if (known) return known;
    return { label: key ? String(key) : 'نامشخص', colour: OTHER_COLOUR };
  }

  function paletteColour(index) {
    return PALETTE[index % PALETTE.length];
  }

  // ---- SVG drawing ----

  function svgEl(tag, attributes, colours) {
    var node = document.createElementNS(SVG_NS, tag);
    Object.keys(attributes || {}).forEach(function (name) { node.setAttribute(name, attributes[name]); });
    Object.keys(colours || {}).forEach(function (property) {
      node.style.setProperty(property, 'var(' + colours[property] + ')');
    });
    return node;
  }

  function svgText(text, attributes, className) {
    var node = svgEl('text', attributes);
    if (className) node.setAttribute('class', className);
    node.textContent = text;
    return node;
  }

  // The drawing area of a chart body, or nothing while it is not laid out.
  function canvas(container) {
    if (container.clientHeight < UNLAID_HEIGHT) return null;
    var width = Math.max(container.clientWidth, MIN_CHART_WIDTH);
    var height = Math.max(container.clientHeight, MIN_CHART_HEIGHT);
    var svg = svgEl('svg', { width: width, height: height, viewBox: '0 0 ' + width + ' ' + height, role: 'img' });
    container.replaceChildren(svg);
    return { svg: svg, width: width, height: height,
      left: MARGIN.left, right: width - MARGIN.right, top: MARGIN.top, bottom: height - MARGIN.bottom };
  }

  // Five grid lines from 0 to the largest value; gives the y of a value. Their labels go into
  // c.labels, which the chart adds last so that they stay above its drawing.
  function valueAxis(c, max, format) {
    max = Math.max(max, 1);
    var y = function (value) { return c.bottom - (c.bottom - c.top) * value / max; };
    c.labels = svgEl('g');
    for (var i = 0; i <= 4; i += 1) {
      var value = max * i / 4;
      c.svg.appendChild(svgEl('line', { x1: c.left, x2: c.right, y1: y(value), y2: y(value), class: 'chart-grid-line' }));
      c.labels.appendChild(svgText(format(value), { x: c.left, y: y(value) - 3 }, 'chart-axis chart-axis-value'));
    }
    return y;
  }

  function captionEvery(count, isBar) {
    if (isBar && count <= ALL_BAR_CAPTIONS_UP_TO) return 1;
    return Math.max(1, Math.ceil(count / MAX_AXIS_CAPTIONS));
  }

  // A caption under the axis, kept inside the chart at its two ends.
  function axisCaption(c, x, text) {
    var EDGE_PX = 24;
    var anchor = x - c.left < EDGE_PX ? 'start' : c.right - x < EDGE_PX ? 'end' : 'middle';
    c.svg.appendChild(svgText(text, { x: x, y: c.height - 8, 'text-anchor': anchor }, 'chart-axis'));
  }

  // A band that shows the tooltip (and an optional dot) while the pointer is over it.
  function hoverBand(c, x, width, tip, dot) {
    var band = svgEl('rect', { x: x, y: c.top, width: Math.max(width, 1), height: c.bottom - c.top, class: 'chart-band' });
    band.addEventListener('mousemove', function (event) {
      if (dot) dot.setAttribute('visibility', 'visible');
      showTooltip(tip, event);
    });
    band.addEventListener('mouseleave', function () {
      if (dot) dot.setAttribute('visibility', 'hidden');
      hideTooltip();
    });
    c.svg.appendChild(band);
  }

  // points: [{caption: {short, full}, value, tip: [lines]}]
  function drawArea(container, points, colour, format) {
    var c = canvas(container);
    if (!c) return;
    var max = points.reduce(function (m, p) { return Math.max(m, p.value); }, 0);
    var y = valueAxis(c, max, format);
    var n = points.length;
    var step = n > 1 ? (c.right - c.left) / (n - 1) : 0;
    var x = function (i) { return n > 1 ? c.left + step * i : (c.left + c.right) / 2; };

    var gradientId = 'fill-' + container.id + '-' + state.request;
    var gradient = svgEl('linearGradient', { id: gradientId, x1: '0', y1: '0', x2: '0', y2: '1' });
    gradient.appendChild(svgEl('stop', { offset: '0' }, { 'stop-color': colour }));
    gradient.appendChild(svgEl('stop', { offset: '1' }, { 'stop-color': colour }));
    gradient.firstChild.style.setProperty('stop-opacity', '0.3');
    gradient.lastChild.style.setProperty('stop-opacity', '0.02');
    var defs = svgEl('defs');
    defs.appendChild(gradient);
    c.svg.appendChild(defs);

    var line = points.map(function (p, i) { return (i ? 'L' : 'M') + x(i) + ',' + y(p.value); }).join(' ');
    if (n > 1) {
      c.svg.appendChild(svgEl('path', { d: line + ' L' + x(n - 1) + ',' + c.bottom + ' L' + x(0) + ',' + c.bottom + ' Z',
        fill: 'url(#' + gradientId + ')' }));
    }
    c.svg.appendChild(svgEl('path', { d: line, fill: 'none', 'stroke-width': '2', 'stroke-linejoin': 'round' },
      { stroke: colour }));

    var every = captionEvery(n, false);
    points.forEach(function (p, i) {
      if (i % every === 0) axisCaption(c, x(i), p.caption.short);
      var dot = svgEl('circle', { cx: x(i), cy: y(p.value), r: DOT_RADIUS, visibility: n === 1 ? 'visible' : 'hidden' },
        { fill: colour });
      c.svg.appendChild(dot);
      var half = n > 1 ? step / 2 : (c.right - c.left) / 2;
      hoverBand(c, x(i) - half, half * 2, p.tip, n === 1 ? null : dot);
    });
    c.svg.appendChild(c.labels);
  }

  // points: [{caption: {short, full}, value, tip: [lines], colour}]
  function drawBars(container, points, format) {
    var c = canvas(container);
    if (!c) return;
    var max = points.reduce(function (m, p) { return Math.max(m, p.value); }, 0);
    var y = valueAxis(c, max, format);
    var slot = (c.right - c.left) / Math.max(points.length, 1);
    var width = Math.min(slot * BAR_SHARE, MAX_BAR_PX);
    var every = captionEvery(points.length, true);
    points.forEach(function (p, i) {
      var centre = c.left + slot * (i + 0.5);
      var top = y(p.value);
      if (p.value !== 0) top = Math.min(top, c.bottom - MIN_BAR_PX);
      c.svg.appendChild(svgEl('rect', { x: centre - width / 2, y: top, width: width, height: c.bottom - top,
        rx: BAR_RADIUS, ry: BAR_RADIUS }, { fill: p.colour }));
      if (i % every === 0) axisCaption(c, centre, p.caption.short);
      hoverBand(c, centre - slot / 2, slot, p.tip, null);
    });
    c.svg.appendChild(c.labels);
  }

  function arcPath(cx, cy, radius, from, to) {
    var start = { x: cx + radius * Math.sin(from), y: cy - radius * Math.cos(from) };
    var end = { x: cx + radius * Math.sin(to), y: cy - radius * Math.cos(to) };
    return 'M' + start.x + ',' + start.y + ' A' + radius + ',' + radius + ' 0 ' + (to - from > Math.PI ? 1 : 0) +
      ' 1 ' + end.x + ',' + end.y;
  }

  // segments: [{label, value, colour}]
  function drawRing(container, segments) {
    var measured = container.clientHeight ? container.clientHeight - 20 : RING_DEFAULT;
    var size = Math.min(Math.max(measured, RING_MIN), RING_MAX);
    var radius = size * 0.39;
    var thickness = size * 0.14;
    var total = segments.reduce(function (sum, s) { return sum + s.value; }, 0);
    var svg = svgEl('svg', { width: size, height: size, viewBox: '0 0 ' + size + ' ' + size, role: 'img', class: 'ring' });
    var centre = size / 2;
    var shown = segments.filter(function (s) { return s.value > 0; });
    if (shown.length <= 1) {
      svg.appendChild(svgEl('circle', { cx: centre, cy: centre, r: radius, fill: 'none', 'stroke-width': thickness },
        { stroke: shown.length ? shown[0].colour : EMPTY_RING_COLOUR }));
    } else {
      var angle = 0;
      shown.forEach(function (s) {
        var sweep = 2 * Math.PI * s.value / total;
        var arc = svgEl('path', { d: arcPath(centre, centre, radius, angle, angle + sweep), fill: 'none',
          'stroke-width': thickness }, { stroke: s.colour });
        arc.addEventListener('mousemove', function (event) {
          showTooltip([s.label, whole(s.value) + ' تماس', share(s.value, total)], event);
        });
        arc.addEventListener('mouseleave', hideTooltip);
        svg.appendChild(arc);
        angle += sweep;
      });
    }
    svg.appendChild(svgText(whole(total), { x: centre, y: centre + 2, 'text-anchor': 'middle' }, 'ring-total'));
    svg.appendChild(svgText('تماس', { x: centre, y: centre + 22, 'text-anchor': 'middle' }, 'ring-word'));

    var legend = el('ul', 'ring-legend');
    segments.forEach(function (s) {
      var item = el('li');
      var dot = el('span', 'legend-dot');
      dot.style.setProperty('background', 'var(' + s.colour + ')');
      item.append(dot, el('span', 'legend-label', s.label), el('span', 'legend-value', whole(s.value)),
        el('span', 'legend-share', share(s.value, total)));
      legend.appendChild(item);
    });
    var figure = el('div', 'ring-figure');
    figure.appendChild(svg);
    container.replaceChildren(figure, legend);
  }

  function share(value, total) {
    return toFarsiNum(total > 0 ? Math.round(value * 100 / total) : 0) + '٪';
  }

  // items: [{label, value, text}]; in the full-screen view the label and value stand above the bar.
  function drawHorizontalBars(container, items, fullScreen) {
    if (!items.length) {
      container.replaceChildren(el('div', 'chart-none', 'دادهای موجود نیست'));
      return;
    }
    var max = items.reduce(function (m, item) { return Math.max(m, item.value); }, 0);
    var list = el('ul', 'hbars' + (fullScreen ? ' hbars-stacked' : ''));
    items.forEach(function (item, i) {
      var row = el('li', 'hbar');
      var track = el('span', 'hbar-track');
      var bar = el('span', 'hbar-fill');
      var percent = max > 0 ? Math.max(Math.round(item.value * 100 / max), 2) : 2;
      bar.style.setProperty('width', percent + '%');
      bar.style.setProperty('background', 'var(' + paletteColour(i) + ')');
      track.appendChild(bar);
      var label = el('span', 'hbar-label', item.label);
      label.title = item.label;
      // Each part isolated, so the digits of one do not join the other's; the first one stands out.
      var value = el('span', 'hbar-value');
      item.text.split(' · ').forEach(function (part, index) {
        if (index) value.appendChild(el('span', 'hbar-separator', ' · '));
        value.appendChild(el('bdi', index ? '' : 'hbar-first', part));
      });
      row.append(label, track, value);
      list.appendChild(row);
    });
    container.replaceChildren(list);
  }

  // ---- tooltip ----

  function showTooltip(lines, event) {
    var tip = $('chartTooltip');
    tip.replaceChildren.apply(tip, lines.map(function (line, i) { return el('div', i ? '' : 'tip-title', line); }));
    tip.hidden = false;
    var width = tip.offsetWidth;
    var height = tip.offsetHeight;
    var left = event.clientX + TOOLTIP_OFFSET_PX;
    var top = event.clientY + TOOLTIP_OFFSET_PX;
    if (left + width > window.innerWidth - 4) left = event.clientX - TOOLTIP_OFFSET_PX - width;
    if (top + height > window.innerHeight - 4) top = event.clientY - TOOLTIP_OFFSET_PX - height;
    tip.style.setProperty('left', Math.max(left, 4) + 'px');
    tip.style.setProperty('top', Math.max(top, 4) + 'px');
  }

  function hideTooltip() {
    $('chartTooltip').hidden = true;
  }

  // ---- the charts of an answer ----

  function seriesPoints(answer, field) {
    return answer.series.map(function (bucket) {
      var caption = bucketCaption(answer.granularity, bucket.key);
      return { caption: caption, value: bucket[field],
        tip: [caption.full, whole(bucket.calls) + ' تماس', duration(bucket.duration_sec)] };
    });
  }

  var CHARTS = {
    chartCalls: function (container, answer) {
      drawArea(container, seriesPoints(answer, 'calls'), PALETTE[0], compact);
    },
    chartDuration: function (container, answer) {
      var points = seriesPoints(answer, 'duration_sec');
      points.forEach(function (p) { p.colour = PALETTE[1]; });
      drawBars(container, points, durationAxis);
    },
    chartTypes: function (container, answer) {
      drawRing(container, answer.by_type.map(function (type) {
        var known = callType(type.key);
        return { label: known.label, value: type.calls, colour: known.colour };
      }));
    },
    chartServers: function (container, answer, fullScreen) {
      drawHorizontalBars(container, answer.by_server.map(function (server) {
        return { label: server.name, value: server.calls, text: whole(server.calls) };
      }), fullScreen);
    },
    chartServerDur: function (container, answer, fullScreen) {
      drawHorizontalBars(container, answer.by_server.map(function (server) {
        return { label: server.name, value: server.duration_sec, text: duration(server.duration_sec) };
      }), fullScreen);
    },
    chartChannels: function (container, answer, fullScreen) {
      drawHorizontalBars(container, answer.by_channel.map(function (channel) {
        return { label: channel.name, value: channel.calls,
          text: whole(channel.calls) + ' · ' + duration(channel.duration_sec) };
      }), fullScreen);
    },
    chartWeekday: function (container, answer) {
      drawBars(container, answer.by_weekday.map(function (day, i) {
        var name = WEEKDAYS[day.index] || '';
        return { caption: { short: name, full: name }, value: day.calls, colour: paletteColour(i),
          tip: [name, whole(day.calls) + ' تماس', duration(day.duration_sec)] };
      }), compact);
    }
  };

  function hasWeekdays(answer) {
    return Array.isArray(answer.by_weekday) && answer.by_weekday.length === DAYS_IN_WEEK;
  }

  function drawAll() {
    var answer = state.answer;
    if (!answer || $('dashContent').hidden) return;
    Object.keys(CHARTS).forEach(function (id) {
      if (id === 'chartWeekday' && !hasWeekdays(answer)) return;
      CHARTS[id]($(id), answer, false);
    });
  }

  // ---- figure cards ----

  function fillCards(answer) {
    var summary = answer.summary;
    var top = summary.top_channel;
    var missedShare = summary.total_calls > 0 ? Math.round(summary.missed_calls * 100 / summary.total_calls) : 0;
    var cards = [
      ['تعداد تماسها', whole(summary.total_calls)],
      ['تعداد سرورهای ضبط', whole(answer.by_server.length)],
      ['مجموع مدت مکالمات', duration(summary.total_duration_sec)],
      ['میانگین هر تماس', duration(summary.avg_duration_sec)],
      ['تماسهای بیپاسخ', whole(summary.missed_calls), toFarsiNum(missedShare) + '٪ از کل تماسها'],
      ['پرتحرکترین کانال', top ? top.name : '—', top ? whole(top.calls) + ' تماس' : '']
    ];
    $('kpiGrid').replaceChildren.apply($('kpiGrid'), cards.map(function (card) {
      var box = el('div', 'kpi-card');
      box.append(el('div', 'kpi-label', card[0]), el('div', 'kpi-value', card[1]));
      if (card[2]) box.appendChild(el('div', 'kpi-sub', card[2]));
      return box;
    }));
  }

  // ---- loading a range ----

  function showFailure(message) {
    ui.showError($('dashError'), '❌ ' + message);
    $('kpiGrid').hidden = true;
    $('dashContent').hidden = true;
    $('dashEmpty').hidden = true;
  }

  function settle(answer) {
    state.answer = answer;
    $('dashRangeLabel').textContent = jalaliLong(answer.from) + ' تا ' + jalaliLong(answer.to);
    fillCards(answer);
    $('kpiGrid').hidden = false;
    var any = answer.summary.total_calls > 0;
    $('dashEmpty').hidden = any;
    $('dashContent').hidden = !any;
    $('seriesSub').textContent = GRANULARITY[answer.granularity] || '';
    $('weekdayCard').hidden = !hasWeekdays(answer);
    if (any) drawAll();
  }

  function loadRange(from, to) {
    state.request += 1;
    var request = state.request;
    ui.hideError($('dashError'));
    $('dashLoading').hidden = false;
    $('dashSlow').hidden = true;
    var slow = setTimeout(function () {
      if (request === state.request) $('dashSlow').hidden = false;
    }, SLOW_HINT_MS);
    var done = function () {
      clearTimeout(slow);
      if (request !== state.request) return false;
      $('dashLoading').hidden = true;
      return true;
    };
    var url = '/api/dashboard?from=' + encodeURIComponent(from) + '&to=' + encodeURIComponent(to);
    ui.requestJSON('GET', url).then(function (res) {
      if (!done()) return;
      if (!res.ok || !res.data) {
        showFailure(res.data && res.data.error ? res.data.error : 'خطا در دریافت آمار');
        return;
      }
      settle(res.data);
    }, function () {
      if (!done()) return;
      showFailure('خطا در ارتباط با سرور');
    });
  }

  // ---- periods ----

  function setPicker(name, text) {
    var input = $(name);
    input.value = text;
    if (state.pickers[name]) state.pickers[name].display.value = text ? formatJalali(gToJ(text)) : '';
  }

  function selectTab(range) {
    Array.prototype.forEach.call($('dashTabs').querySelectorAll('button'), function (tab) {
      var active = tab.getAttribute('data-range') === range;
      tab.classList.toggle('active', active);
      tab.setAttribute('aria-selected', active ? 'true' : 'false');
    });
    $('dashCustom').hidden = range !== 'custom';
    var today = localISO(new Date());
    if (range === 'day') loadRange(today, today);
    else if (range === 'week') loadRange(daysBeforeToday(6), today);
    else if (range === 'month') loadRange(daysBeforeToday(29), today);
    else if (range === 'year') loadRange(new Date().getFullYear() + '-01-01', today);
    else {
      if (!$('dash_from').value) setPicker('dash_from', daysBeforeToday(6));
      if (!$('dash_to').value) setPicker('dash_to', today);
      loadRange($('dash_from').value, $('dash_to').value);
    }
  }

  // ---- full screen ----

  function cardOf(id) {
    return $(id).closest('.chart-card');
  }

  function openFullScreen(id) {
    if (!state.answer) return;
    var card = cardOf(id);
    var title = card.querySelector('.chart-title').textContent;
    var isSeries = id === 'chartCalls' || id === 'chartDuration';
    var caption = isSeries ? GRANULARITY[state.answer.granularity] : '';
    $('chartModalTitle').textContent = caption ? title + ' — ' + caption : title;
    var body = $('chartModalBody');
    body.className = 'chart-modal-body ' + $(id).className.replace('chart-body', '').trim();
    body.id = 'chartModalBody';
    body.replaceChildren();
    state.fullScreen = id;
    $('chartModal').hidden = false;
    CHARTS[id](body, state.answer, true);
  }

  function closeFullScreen() {
    state.fullScreen = null;
    $('chartModal').hidden = true;
    $('chartModalBody').replaceChildren();
    hideTooltip();
  }

  // ---- alerts ----

  function perDay(calls) {
    var average = calls / DAYS_IN_WEEK;
    return toFarsiNum(calls % DAYS_IN_WEEK === 0 ? String(average) : average.toFixed(1));
  }

  function loadAlerts() {
    ui.requestJSON('GET', '/api/dashboard/alerts').then(function (res) {
      var data = res.data;
      if (!res.ok || !data || !Array.isArray(data.alerts) || !data.alerts.length) return;
      $('dashAlertsText').textContent = 'در ۷ روز گذشته (از ' + jalaliLong(data.recent_from) + ' تا ' +
        jalaliLong(data.recent_to) + ') نسبت به هفتهٔ قبل، ' +
        'میانگین تعداد تماسهای روزانهٔ کانالهای زیر بهطور محسوسی کاهش یافته است:';
      $('dashAlertsChips').replaceChildren.apply($('dashAlertsChips'), data.alerts.map(function (alert) {
        return el('span', 'dash-chip', '«' + alert.name + '» — از ' + perDay(alert.prev_calls) + ' به ' +
          perDay(alert.recent_calls) + ' تماس در روز (' + toFarsiNum(alert.drop_pct) + '٪ کاهش)');
      }));
      $('dashAlerts').hidden = false;
    }, function () {
      // No banner when the alerts cannot be read.
    });
  }

  // ---- start ----

  loadAlerts();
  state.pickers.dash_from = attachJalaliPicker($('dash_from'), $('dash_from'));
  state.pickers.dash_to = attachJalaliPicker($('dash_to'), $('dash_to'));

  $('dashTabs').addEventListener('click', function (event) {
    var tab = event.target.closest('button[data-range]');
    if (tab) selectTab(tab.getAttribute('data-range'));
  });
  $('dashApply').addEventListener('click', function () {
    if ($('dash_from').value && $('dash_to').value) loadRange($('dash_from').value, $('dash_to').value);
  });
  $('dashAlertsClose').addEventListener('click', function () {
    $('dashAlerts').hidden = true;
  });
  document.querySelector('.chart-grid').addEventListener('click', function (event) {
    var target = event.target.closest('[data-chart]');
    if (target) openFullScreen(target.getAttribute('data-chart'));
  });
  $('chartModalClose').addEventListener('click', closeFullScreen);
  $('chartModal').addEventListener('click', function (event) {
    if (event.target === $('chartModal')) closeFullScreen();
  });
  document.addEventListener('keydown', function (event) {
    if (event.key === 'Escape' && !$('chartModal').hidden) closeFullScreen();
  });
  var resizeTimer = null;
  window.addEventListener('resize', function () {
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(function () {
      if (state.fullScreen) CHARTS[state.fullScreen]($('chartModalBody'), state.answer, true);
      else drawAll();
    }, RESIZE_QUIET_MS);
  });

  selectTab('week');
})();

// Jalali date picker. Replaces a native date input by a read-only field that shows the date in
// the Jalali calendar with Persian digits and opens a month view; the hidden input keeps the
// Gregorian YYYY-MM-DD that the page sends. The calendar arithmetic is jalaali-js (global
// `jalaali`), the same algorithm the server uses. Needs i18n.js (toFarsiNum) loaded before it.
//
// Globals on purpose: attachJalaliPicker, gToJ, jToG, isJalaliLeap, jalaliMonthDays,
// jalaliFirstDayOfWeek, jalaliToday, setDateToSame, JALALI_MONTHS, JALALI_DAYS, and PickerKit,
// the parts the time picker shares.
'use strict';

var JALALI_MONTHS = ['فروردین', 'اردیبهشت', 'خرداد', 'تیر', 'مرداد', 'شهریور',
  'مهر', 'آبان', 'آذر', 'دی', 'بهمن', 'اسفند'];
// Weekday initials from Saturday to Friday; weeks start on Saturday.
var JALALI_DAYS = ['ش', 'ی', 'د', 'س', 'چ', 'پ', 'ج'];

// What both pickers share: the display that takes the hidden input's place and the popup that
// opens under it.
var PickerKit = (function () {
  var NARROW_MAX_PX = 700;
  var EDGE_PX = 10;
  var GAP_PX = 4;

  function pad2(value) {
    return (value < 10 ? '0' : '') + value;
  }

  // Left edges aligned, 4 px below the display, `width` wide and kept inside the viewport; on
  // narrow screens the viewport's width less 10 px on each side.
  function place(popup, display, width) {
    var rect = display.getBoundingClientRect();
    popup.style.top = (rect.bottom + GAP_PX) + 'px';
    if (window.innerWidth <= NARROW_MAX_PX) {
      popup.style.left = EDGE_PX + 'px';
      popup.style.width = (window.innerWidth - 2 * EDGE_PX) + 'px';
      return;
    }
    var left = Math.min(rect.left, window.innerWidth - width - EDGE_PX);
    popup.style.left = Math.max(EDGE_PX, left) + 'px';
    popup.style.width = width + 'px';
  }

  // Hides `input` and puts a wrapper with a read-only display just before it. The field's label
  // keeps naming the input (applyLang finds labels that way); the display carries its text.
  function makeDisplay(input, placeholder) {
    var wrapper = document.createElement('div');
    wrapper.className = 'picker-wrapper';
    var display = document.createElement('input');
    display.type = 'text';
    display.readOnly = true;
    display.className = 'picker-display';
    display.placeholder = placeholder;
    display.setAttribute('autocomplete', 'off');
    if (input.id) display.id = input.id + '_display';
    wrapper.appendChild(display);
    input.parentNode.insertBefore(wrapper, input);
    input.hidden = true;
    input.classList.add('picker-hidden');
    var label = input.id ? document.querySelector('label[for="' + input.id + '"]') : null;
    if (label) display.setAttribute('aria-label', label.textContent);
    return { wrapper: wrapper, display: display };
  }

  // One popup per display: a click on the display opens or closes it; a click anywhere outside
  // it and the display closes it without changes. The outside watch starts only after the
  // opening click has been handled. `onOpen` runs before the first drawing.
  function popupControl(display, width, className, onOpen, render) {
    var popup = null;

    function onOutside(event) {
      if (popup && !popup.contains(event.target) && event.target !== display) close();
    }

    function follow() {
      if (popup) place(popup, display, width);
    }

    function close() {
      if (!popup) return;
      popup.remove();
      popup = null;
      document.removeEventListener('click', onOutside, true);
      window.removeEventListener('scroll', follow, true);
      window.removeEventListener('resize', follow);
    }

    function open() {
      onOpen();
      popup = document.createElement('div');
      popup.className = 'picker-popup ' + className;
      document.body.appendChild(popup);
      render(popup);
      place(popup, display, width);
      setTimeout(function () {
        if (!popup) return;
        document.addEventListener('click', onOutside, true);
        window.addEventListener('scroll', follow, true);
        window.addEventListener('resize', follow);
      }, 0);
    }

    display.addEventListener('click', function () {
      if (popup) close();
      else open();
    });

    return {
      close: close,
      redraw: function () {
        if (popup) render(popup);
      }
    };
  }

  function button(className, text) {
    var el = document.createElement('button');
    el.type = 'button';
    el.className = className;
    el.textContent = text;
    return el;
  }

  return { pad2: pad2, makeDisplay: makeDisplay, popupControl: popupControl, button: button };
})();

// Gregorian YYYY-MM-DD to {jy, jm, jd}; nothing for a text shorter than 10 characters.
function gToJ(text) {
  if (!text || String(text).length < 10) return undefined;
  var parts = String(text).slice(0, 10).split('-');
  return jalaali.toJalaali(Number(parts[0]), Number(parts[1]), Number(parts[2]));
}

// Jalali to the Gregorian text YYYY-MM-DD.
function jToG(jy, jm, jd) {
  var g = jalaali.toGregorian(jy, jm, jd);
  return g.gy + '-' + PickerKit.pad2(g.gm) + '-' + PickerKit.pad2(g.gd);
}

function isJalaliLeap(year) {
  return jalaali.isLeapJalaaliYear(year);
}

function jalaliMonthDays(year, month) {
  if (month <= 6) return 31;
  if (month <= 11) return 30;
  return isJalaliLeap(year) ? 30 : 29;
}

// Weekday of the month's first day: 0 for Saturday up to 6 for Friday.
function jalaliFirstDayOfWeek(jy, jm) {
  var g = jalaali.toGregorian(jy, jm, 1);
  var sundayBased = new Date(Date.UTC(g.gy, g.gm - 1, g.gd)).getUTCDay();
  return (sundayBased + 1) % 7;
}

// Today as {jy, jm, jd}: the browser's local calendar day. Calls are stored in the site's local
// wall-clock time, so the UTC day (which differs from midnight until the zone's offset) would
// make "today" yesterday for part of the night.
function jalaliToday() {
  var now = new Date();
  return jalaali.toJalaali(now.getFullYear(), now.getMonth() + 1, now.getDate());
}

// ۱۴۰۳/۰۱/۰۱
function formatJalali(j) {
  return toFarsiNum(j.jy + '/' + PickerKit.pad2(j.jm) + '/' + PickerKit.pad2(j.jd));
}

// Sets the calls page's to-date (the input with id date_to) to a Gregorian date, value and
// display.
function setDateToSame(text) {
  var input = document.getElementById('date_to');
  if (!input) return;
  input.value = text;
  var wrapper = input.previousElementSibling;
  var display = wrapper && wrapper.classList.contains('picker-wrapper') ? wrapper.querySelector('.picker-display') : null;
  if (display) display.value = text ? formatJalali(gToJ(text)) : '';
}

function attachJalaliPicker(input, target) {
  if (!input) return undefined;
  var POPUP_WIDTH_PX = 280;
  var parts = PickerKit.makeDisplay(input, 'YYYY/MM/DD');
  var display = parts.display;
  var view = { jy: 0, jm: 0 };

  function pick(j) {
    var text = jToG(j.jy, j.jm, j.jd);
    input.value = text;
    if (target) target.value = text;
    display.value = formatJalali(j);
    control.close();
  }

  function navButton(text, label, step) {
    var el = PickerKit.button('picker-nav', text);
    el.title = label;
    el.setAttribute('aria-label', label);
    el.addEventListener('click', function () {
      step();
      control.redraw();
    });
    return el;
  }

  function header() {
    var row = document.createElement('div');
    row.className = 'picker-header';
    var title = document.createElement('span');
    title.className = 'picker-title';
    title.textContent = JALALI_MONTHS[view.jm - 1] + ' ' + toFarsiNum(view.jy);
    row.append(
      navButton('«', 'سال قبل', function () { view.jy -= 1; }),
      navButton('‹', 'ماه قبل', function () {
        view.jm -= 1;
        if (view.jm < 1) {
          view.jm = 12;
          view.jy -= 1;
        }
      }),
      title,
      navButton('›', 'ماه بعد', function () {
        view.jm += 1;
        if (view.jm > 12) {
          view.jm = 1;
          view.jy += 1;
        }
      }),
      navButton('»', 'سال بعد', function () { view.jy += 1; })
    );
    return row;
  }

  function weekdays() {
    var row = document.createElement('div');
    row.className = 'picker-weekdays';
    JALALI_DAYS.forEach(function (name) {
      var cell = document.createElement('span');
      cell.textContent = name;
      row.appendChild(cell);
    });
    return row;
  }

  function dayGrid() {
    var grid = document.createElement('div');
    grid.className = 'picker-days';
    for (var blank = jalaliFirstDayOfWeek(view.jy, view.jm); blank > 0; blank--) {
      var empty = document.createElement('span');
      empty.className = 'picker-blank';
      grid.appendChild(empty);
    }
    var selected = gToJ(input.value);
    var today = jalaliToday();
    var days = jalaliMonthDays(view.jy, view.jm);
    for (var day = 1; day <= days; day++) {
      var cell = PickerKit.button('picker-day', toFarsiNum(day));
      cell.setAttribute('data-day', String(day));
      var shown = { jy: view.jy, jm: view.jm, jd: day };
      if (selected && selected.jy === shown.jy && selected.jm === shown.jm && selected.jd === day) {
        cell.classList.add('selected');
      }
      if (today.jy === shown.jy && today.jm === shown.jm && today.jd === day) cell.classList.add('today');
      cell.addEventListener('click', pick.bind(null, shown));
      grid.appendChild(cell);
    }
    return grid;
  }

  function todayButton() {
    var el = PickerKit.button('picker-action', 'امروز');
    el.addEventListener('click', function () {
      var now = jalaliToday();
      pick(now);
      // On the calls page, today in the from-date makes the filter cover exactly today.
      if (input.id === 'date_from') setDateToSame(jToG(now.jy, now.jm, now.jd));
    });
    return el;
  }

  var control = PickerKit.popupControl(display, POPUP_WIDTH_PX, 'jalali-popup',
    function () {
      var start = gToJ(input.value) || jalaliToday();
      view.jy = start.jy;
      view.jm = start.jm;
    },
    function (popup) {
      popup.replaceChildren(header(), weekdays(), dayGrid(), todayButton());
    });

  if (input.value) display.value = formatJalali(gToJ(input.value));
  return { display: display, wrapper: parts.wrapper };
}

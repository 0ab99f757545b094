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
  // opening click has been handled. `onOpen` runs before the first drawing; `focusTarget(popup)`
  // names what gets the focus when the keyboard opened it.
  //
  // Keyboard: Enter, Space or ArrowDown on the display opens the popup and moves the focus into
  // it; Escape closes it and gives the focus back to the display; the focus leaving for another
  // part of the page closes it too.
  function popupControl(display, width, className, onOpen, render, focusTarget) {
    var popup = null;

    function onOutside(event) {
      if (popup && !popup.contains(event.target) && event.target !== display) close();
    }

    function onKey(event) {
      if (event.key !== 'Escape' || !popup) return;
      event.preventDefault();
      event.stopPropagation();
      close();
      display.focus();
    }

    function onFocusLeaving(event) {
      var next = event.relatedTarget;
      if (popup && next && !popup.contains(next) && next !== display) close();
    }

    function focusInside() {
      var target = popup && focusTarget ? focusTarget(popup) : null;
      if (target) target.focus();
    }

    function follow() {
      if (popup) place(popup, display, width);
    }

    function close() {
      if (!popup) return;
      var closing = popup;
      popup = null;
      closing.remove();
      display.setAttribute('aria-expanded', 'false');
      document.removeEventListener('click', onOutside, true);
      window.removeEventListener('scroll', follow, true);
      window.removeEventListener('resize', follow);
    }

    function open() {
      onOpen();
      popup = document.createElement('div');
      popup.className = 'picker-popup ' + className;
      popup.setAttribute('role', 'dialog');
      if (display.getAttribute('aria-label')) popup.setAttribute('aria-label', display.getAttribute('aria-label'));
      popup.addEventListener('keydown', onKey);
      popup.addEventListener('focusout', onFocusLeaving);
      document.body.appendChild(popup);
      render(popup);
      place(popup, display, width);
      display.setAttribute('aria-expanded', 'true');
      setTimeout(function () {
        if (!popup) return;
        document.addEventListener('click', onOutside, true);
        window.addEventListener('scroll', follow, true);
        window.addEventListener('resize', follow);
      }, 0);
    }

    display.setAttribute('aria-haspopup', 'dialog');
    display.setAttribute('aria-expanded', 'false');
    display.addEventListener('click', function () {
      if (popup) close();
      else open();
    });
    display.addEventListener('keydown', function (event) {
      if (event.key === 'Escape') return onKey(event);
      if (event.key !== 'Enter' && event.key !== ' ' && event.key !== 'ArrowDown') return;
      event.preventDefault();
      if (!popup) open();
      focusInside();
    });

    return {
      close: close,
      // Closes the popup and gives the focus back to its display (after a choice).
      finish: function () {
        close();
        display.focus();
      },
      redraw: function () {
        if (popup) render(popup);
      },
      popup: function () {
        return popup;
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
    control.finish();
  }

  // The drawing is replaced on a step; the focus stays on the same arrow.
  function navButton(text, label, step) {
    var el = PickerKit.button('picker-nav', text);
    el.title = label;
    el.setAttribute('aria-label', label);
    el.addEventListener('click', function () {
      step();
      control.redraw();
      var popup = control.popup();
      var again = popup ? popup.querySelector('.picker-nav[aria-label="' + label + '"]') : null;
      if (again) again.focus();
    });
    return el;
  }

  function previousMonth() {
    view.jm -= 1;
    if (view.jm < 1) {
      view.jm = 12;
      view.jy -= 1;
    }
  }

  function nextMonth() {
    view.jm += 1;
    if (view.jm > 12) {
      view.jm = 1;
      view.jy += 1;
    }
  }

  function header() {
    var row = document.createElement('div');
    row.className = 'picker-header';
    var title = document.createElement('span');
    title.className = 'picker-title';
    title.textContent = JALALI_MONTHS[view.jm - 1] + ' ' + toFarsiNum(view.jy);
    // Right to left: the earlier months are on the right and their arrows point right.
    row.append(
      navButton('»', 'سال قبل', function () { view.jy -= 1; }),
      navButton('›', 'ماه قبل', previousMonth),
      title,
      navButton('‹', 'ماه بعد', nextMonth),
      navButton('«', 'سال بعد', function () { view.jy += 1; })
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
    var focusDay = Math.min(focusedDay || (selected && selected.jy === view.jy && selected.jm === view.jm ? selected.jd :
      (today.jy === view.jy && today.jm === view.jm ? today.jd : 1)), days);
    for (var day = 1; day <= days; day++) {
      var cell = PickerKit.button('picker-day', toFarsiNum(day));
      cell.setAttribute('data-day', String(day));
      cell.setAttribute('aria-label', toFarsiNum(day) + ' ' + JALALI_MONTHS[view.jm - 1] + ' ' + toFarsiNum(view.jy));
      // One day of the month is in the tab order; the arrow keys move between the days.
      cell.tabIndex = day === focusDay ? 0 : -1;
      var shown = { jy: view.jy, jm: view.jm, jd: day };
      if (selected && selected.jy === shown.jy && selected.jm === shown.jm && selected.jd === day) {
        cell.classList.add('selected');
      }
      if (today.jy === shown.jy && today.jm === shown.jm && today.jd === day) cell.classList.add('today');
      cell.addEventListener('click', pick.bind(null, shown));
      grid.appendChild(cell);
    }
    grid.addEventListener('keydown', moveBetweenDays);
    return grid;
  }

  // The day a keyboard step lands on, kept across a redraw into another month.
  var focusedDay = 0;
  // Right to left: ArrowLeft is the next day, ArrowRight the previous one; up and down a week;
  // Page Up and Page Down a month.
  var DAY_STEPS = { ArrowLeft: 1, ArrowRight: -1, ArrowUp: -7, ArrowDown: 7 };

  function moveBetweenDays(event) {
    var from = event.target;
    if (!from.classList || !from.classList.contains('picker-day')) return;
    var day = Number(from.getAttribute('data-day'));
    if (Object.prototype.hasOwnProperty.call(DAY_STEPS, event.key)) {
      day += DAY_STEPS[event.key];
    } else if (event.key === 'PageUp' || event.key === 'PageDown') {
      if (event.key === 'PageUp') previousMonth();
      else nextMonth();
      day = Math.min(day, jalaliMonthDays(view.jy, view.jm));
    } else {
      return;
    }
    event.preventDefault();
    if (day < 1) {
      previousMonth();
      day += jalaliMonthDays(view.jy, view.jm);
    } else if (day > jalaliMonthDays(view.jy, view.jm)) {
      day -= jalaliMonthDays(view.jy, view.jm);
      nextMonth();
    }
    focusedDay = day;
    control.redraw();
    focusedDay = 0;
    var popup = control.popup();
    var target = popup ? popup.querySelector('.picker-day[data-day="' + day + '"]') : null;
    if (target) target.focus();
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
    },
    function (popup) {
      return popup.querySelector('.picker-day[tabindex="0"]');
    });

  if (input.value) display.value = formatJalali(gToJ(input.value));
  return { display: display, wrapper: parts.wrapper };
}

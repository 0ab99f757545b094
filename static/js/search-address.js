// The address of a search page: the page keeps its filters and sort in the query string, so a
// search can be shared as a link, comes back on a reload, and the Back button returns to the
// search before. A page names the members it keeps; everything else in the address is left alone
// by reading and dropped by writing. Values are only ever read back into form fields as text.
'use strict';

var searchAddress = (function () {
  // `values` as a query string ("?a=1&b=2", or "" when nothing is set), in `keys` order; empty
  // and missing values are left out.
  function queryOf(values, keys) {
    var params = new URLSearchParams();
    keys.forEach(function (key) {
      var value = values[key];
      if (value === undefined || value === null || value === '') return;
      params.set(key, String(value));
    });
    var text = params.toString();
    return text ? '?' + text : '';
  }

  // The members of `keys` the address holds, as text; a member given twice counts once (the
  // first).
  function read(keys) {
    var params = new URLSearchParams(window.location.search);
    var values = {};
    keys.forEach(function (key) {
      if (params.has(key)) values[key] = params.get(key);
    });
    return values;
  }

  function addressOf(values, keys) {
    return window.location.pathname + queryOf(values, keys);
  }

  function current() {
    return window.location.pathname + window.location.search;
  }

  // A new history entry for a new search; the same search again adds none.
  function push(values, keys) {
    var next = addressOf(values, keys);
    if (next !== current()) window.history.pushState(null, '', next);
  }

  // The same entry with another address (what is open inside the page, not a new search).
  function replace(values, keys) {
    var next = addressOf(values, keys);
    if (next !== current()) window.history.replaceState(window.history.state, '', next);
  }

  // Back and Forward between this page's own entries.
  function onReturn(handler) {
    window.addEventListener('popstate', function () { handler(); });
  }

  // ---- values back into the form ----

  // What a value of each kind of field looks like: a Gregorian YYYY-MM-DD date (the pickers'
  // value), an HH:MM time, a whole number (a server's or channel's id); text takes anything.
  var PATTERNS = {
    date: /^\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])$/,
    time: /^([01]\d|2[0-3]):[0-5]\d$/,
    whole: /^-?\d{1,18}$/
  };

  function fits(value, kind) {
    return typeof value === 'string' && (!PATTERNS[kind] || PATTERNS[kind].test(value));
  }

  // Puts an address value into a field when it is of the field's kind ('text', 'date', 'time');
  // an attached picker's display shows it as the picker itself would.
  function restoreField(input, value, kind, picker) {
    if (!input || !fits(value, kind)) return;
    input.value = value;
    if (picker) picker.display.value = kind === 'date' ? formatJalali(gToJ(value)) : toFarsiNum(value);
  }

  // Chooses `value` in a select. A value it does not offer (yet: some lists load later) is added
  // as a choice of its own, marked data-restored, when `addedLabel` is given; else nothing is
  // chosen.
  function restoreChoice(select, value, addedLabel) {
    if (!select || typeof value !== 'string') return;
    var offered = Array.prototype.some.call(select.options, function (option) { return option.value === value; });
    if (!offered) {
      if (!addedLabel) return;
      var option = document.createElement('option');
      option.textContent = addedLabel;
      option.value = value;
      option.setAttribute('data-restored', '');
      select.appendChild(option);
    }
    select.value = value;
  }

  // The sort the address names when `table` offers that column, else newest first by date.
  function restoreSort(values, table) {
    var column = values.sort_by || '';
    var offered = Array.prototype.some.call(table.querySelectorAll('th.sortable'), function (th) {
      return th.getAttribute('data-col') === column;
    });
    return { by: offered ? column : 'date', order: values.sort_order === 'asc' ? 'asc' : 'desc' };
  }

  return {
    read: read, push: push, replace: replace, onReturn: onReturn, queryOf: queryOf,
    fits: fits, restoreField: restoreField, restoreChoice: restoreChoice, restoreSort: restoreSort
  };
})();

// The small helpers every settings page shares: its status line, values as text, whole numbers
// as typed, the one request routine of every change, table cells with their captions for narrow
// screens, and the buttons of a row.
var settingsPage = (function () {
  'use strict';

  var NETWORK_ERROR = 'پاسخی از سرور دریافت نشد';

  // The page's status line: a kind ('ok', 'warn', 'err') and a message, or hidden.
  function statusLine(box) {
    return {
      show: function (kind, message) {
        box.className = 'settings-status ' + kind;
        box.textContent = message;
        box.hidden = false;
      },
      hide: function () {
        box.textContent = '';
        box.hidden = true;
      }
    };
  }

  function text(value) {
    return value === null || value === undefined ? '' : String(value);
  }

  // Whole numbers as typed; empty or unreadable gives 0.
  function wholeNumber(value) {
    var parsed = parseInt(String(value).trim(), 10);
    return isNaN(parsed) ? 0 : parsed;
  }

  // Fails with the answer's error, or its status, or the network error when no answer came.
  function send(method, url, body) {
    return ui.requestJSON(method, url, body).then(function (answer) {
      var data = answer.data || {};
      if (!answer.ok || data.ok === false) {
        throw new Error(data.error || data.message || String(answer.status));
      }
      return data;
    }, function () {
      throw new Error(NETWORK_ERROR);
    });
  }

  // A cell holding an element or a value as text, captioned for the stacked phone layout.
  function cell(row, label, content, className) {
    var td = ui.el('td', className || '');
    td.setAttribute('data-label', label);
    if (content instanceof Node) td.appendChild(content);
    else td.textContent = text(content);
    row.appendChild(td);
    return td;
  }

  // A row's button: its action, and what it acts on as data-id (a text) or as attributes (an
  // object of names and values).
  function button(label, action, target, className) {
    var b = ui.el('button', 'btn-sm' + (className ? ' ' + className : ''), label);
    b.type = 'button';
    b.setAttribute('data-action', action);
    if (target !== null && typeof target === 'object') {
      Object.keys(target).forEach(function (name) {
        b.setAttribute(name, target[name]);
      });
    } else if (target !== undefined) {
      b.setAttribute('data-id', target);
    }
    return b;
  }

  return {
    NETWORK_ERROR: NETWORK_ERROR, statusLine: statusLine, text: text, wholeNumber: wholeNumber, send: send,
    cell: cell, button: button
  };
})();

// The IVR page: the installation's dial settings, and channel by channel the automatic
// outgoing-call settings. A channel row is saved as a whole (the IVR service reads its settings
// together) and its settings are removed together. A save whose keys the database does not
// define is not complete: the page says which settings were not stored.
(function () {
  'use strict';

  var TEXT = {
    loadFailed: 'خطا در بارگذاری: ',
    tableMissing: 'جدول کانالها در این دیتابیس یافت نشد',
    noChannels: 'کانالی یافت نشد',
    none: '—',
    byNumber: 'بر اساس شماره',
    byPrefix: 'بر اساس پیش شماره',
    save: 'ذخیره',
    remove: 'حذف تنظیمات',
    channelSaved: 'تنظیمات کانال ذخیره شد',
    channelRemoved: 'تنظیمات کانال حذف شد',
    dialSaved: 'اطلاعات شمارهگیری ذخیره شد',
    saveFailed: 'ذخیره ناموفق: ',
    removeFailed: 'حذف ناموفق: ',
    confirmStart: 'حذف تنظیمات تماس خروجی کانال «',
    confirmEnd: '»؟',
    notSaved: '، اما این موارد در تعریفهای این دیتابیس (VakorFrameWork) نیستند و ذخیره نشدند: ',
    networkError: settingsPage.NETWORK_ERROR
  };

  // What a setting is called on this page, for the "not saved" warning.
  var LABELS = {
    scheduling_to_call: 'زمانبندی تماس',
    time_between_2_calls: 'فاصله بین تماسها',
    time_before_onhook: 'زمان قبل از قطع',
    loop: 'تکرار (Loop)',
    active: 'فعال',
    last_number: 'آخرین شماره',
    pre_call_numbers: 'پیششمارهها',
    call_numbers: 'شمارههای تماس',
    order_for_call_number: 'ترتیب تماس',
    line_access: 'کد دسترسی خط',
    card_num: 'کارت شمارهگیر'
  };

  var statusBox = document.getElementById('pageStatus');
  var body = document.getElementById('ivrBody');
  var dialForm = document.getElementById('dialForm');
  if (!statusBox || !body || !dialForm) return;

  var status = settingsPage.statusLine(statusBox);
  var showStatus = status.show;
  var hideStatus = status.hide;
  var text = settingsPage.text;
  var wholeNumber = settingsPage.wholeNumber;
  var send = settingsPage.send;
  var cell = settingsPage.cell;
  var button = settingsPage.button;

  var state = { channels: [] };

  function $(id) {
    return document.getElementById(id);
  }

  // Success, or success with the settings that could not be stored named.
  function showSaved(message, data) {
    var missing = data && Array.isArray(data.not_saved) ? data.not_saved : [];
    if (!missing.length) {
      showStatus('ok', message);
      return;
    }
    showStatus('warn', message + TEXT.notSaved + missing.map(function (key) {
      return LABELS[key] || String(key);
    }).join('، '));
  }

  function headerLabels() {
    return Array.prototype.map.call(document.querySelectorAll('#ivrTable thead th'), function (th) {
      return th.textContent;
    });
  }

  function field(type, name, value, label) {
    var input = document.createElement('input');
    input.type = type;
    input.setAttribute('data-field', name);
    input.setAttribute('aria-label', label);
    if (type === 'checkbox') {
      input.checked = value === true;
    } else {
      input.value = text(value);
      input.dir = 'ltr';
      input.spellcheck = false;
    }
    if (type === 'number') {
      input.step = '1';
      input.min = '0';
    }
    return input;
  }

  function orderSelect(value, label) {
    var select = document.createElement('select');
    select.setAttribute('data-field', 'order_for_call_number');
    select.setAttribute('aria-label', label);
    [[0, TEXT.byNumber], [1, TEXT.byPrefix]].forEach(function (choice) {
      var option = ui.el('option', '', choice[1]);
      option.value = String(choice[0]);
      option.selected = value === choice[0];
      select.appendChild(option);
    });
    // Any other stored order shows the first choice.
    if (value !== 1) select.value = '0';
    return select;
  }

  function drawChannels() {
    var labels = headerLabels();
    body.textContent = '';
    if (!state.channels.length) {
      var row = ui.el('tr', 'empty-row');
      var td = ui.el('td', '', TEXT.noChannels);
      td.colSpan = 12;
      row.appendChild(td);
      body.appendChild(row);
      return;
    }
    state.channels.forEach(function (channel, index) {
      var s = channel.settings || {};
      var row = ui.el('tr', 'ivr-row');
      row.setAttribute('data-channel', text(channel.id));
      cell(row, labels[0], toFarsiNum(index + 1), 'row-num');
      cell(row, labels[1], channel.channel_id === null || channel.channel_id === undefined ? TEXT.none : toFarsiNum(channel.channel_id));
      cell(row, labels[2], text(channel.name), 'ivr-name');
      cell(row, labels[3], field('checkbox', 'active', s.active, labels[3]));
      cell(row, labels[4], field('checkbox', 'loop', s.loop, labels[4]));
      cell(row, labels[5], field('text', 'scheduling_to_call', s.scheduling_to_call, labels[5]), 'ivr-wide');
      cell(row, labels[6], field('number', 'time_between_2_calls', s.time_between_2_calls || 0, labels[6]), 'ivr-num');
      cell(row, labels[7], field('number', 'time_before_onhook', s.time_before_onhook || 0, labels[7]), 'ivr-num');
      cell(row, labels[8], field('text', 'pre_call_numbers', s.pre_call_numbers, labels[8]), 'ivr-wide');
      cell(row, labels[9], field('text', 'call_numbers', s.call_numbers, labels[9]), 'ivr-wide');
      cell(row, labels[10], orderSelect(s.order_for_call_number, labels[10]));
      var actions = cell(row, labels[11], '', 'actions');
      actions.appendChild(button(TEXT.save, 'save-channel', text(channel.id), 'primary'));
      actions.appendChild(button(TEXT.remove, 'delete-channel', text(channel.id), 'danger'));
      body.appendChild(row);
    });
  }

  function fillCards(cards) {
    var list = $('cardList');
    list.textContent = '';
    cards.forEach(function (card) {
      var option = document.createElement('option');
      option.value = (text(card.server) + ' ' + text(card.card_num)).trim();
      list.appendChild(option);
    });
  }

  function load() {
    hideStatus();
    return ui.requestJSON('GET', '/api/settings/ivr').then(function (answer) {
      var data = answer.data;
      if (!answer.ok || !data) {
        showStatus('err', TEXT.loadFailed + ((data && data.error) || answer.status));
        return;
      }
      if (data.available === false) {
        showStatus('err', data.error || TEXT.tableMissing);
        return;
      }
      state.channels = Array.isArray(data.channels) ? data.channels : [];
      $('dial_lineaccess').value = text(data.dial_line_access);
      $('dial_cardnum').value = text(data.dial_card_num);
      fillCards(Array.isArray(data.cards) ? data.cards : []);
      drawChannels();
    }, function () {
      showStatus('err', TEXT.loadFailed + TEXT.networkError);
    });
  }

  function channelOf(id) {
    for (var i = 0; i < state.channels.length; i++) {
      if (state.channels[i].id === id) return state.channels[i];
    }
    return null;
  }

  // The row as the IVR service stores it; the last number is left out, so the server writes "-".
  function saveChannel(trigger, id) {
    var row = trigger.closest('tr');
    if (!row) return;
    var value = function (name) {
      return row.querySelector('[data-field="' + name + '"]');
    };
    var settings = {
      active: value('active').checked,
      loop: value('loop').checked,
      scheduling_to_call: value('scheduling_to_call').value.trim(),
      time_between_2_calls: wholeNumber(value('time_between_2_calls').value),
      time_before_onhook: wholeNumber(value('time_before_onhook').value),
      pre_call_numbers: value('pre_call_numbers').value.trim(),
      call_numbers: value('call_numbers').value.trim(),
      order_for_call_number: wholeNumber(value('order_for_call_number').value)
    };
    trigger.disabled = true;
    send('POST', '/api/settings/ivr/channel', { channel_vf_id: id, settings: settings }).then(function (data) {
      return load().then(function () {
        showSaved(TEXT.channelSaved, data);
      });
    }, function (error) {
      showStatus('err', TEXT.saveFailed + error.message);
    }).then(function () {
      trigger.disabled = false;
    });
  }

  function deleteChannel(id) {
    var channel = channelOf(id);
    var name = channel ? text(channel.name) : id;
    if (!window.confirm(TEXT.confirmStart + name + TEXT.confirmEnd)) return;
    send('DELETE', '/api/settings/ivr/channel/' + encodeURIComponent(id)).then(function () {
      return load().then(function () {
        showStatus('ok', TEXT.channelRemoved);
      });
    }, function (error) {
      showStatus('err', TEXT.removeFailed + error.message);
    });
  }

  function saveDialInfo(event) {
    event.preventDefault();
    var saveBtn = $('dialSaveBtn');
    saveBtn.disabled = true;
    send('POST', '/api/settings/ivr/dialinfo', {
      line_access: $('dial_lineaccess').value.trim(),
      card_num: $('dial_cardnum').value.trim()
    }).then(function (data) {
      showSaved(TEXT.dialSaved, data);
    }, function (error) {
      showStatus('err', TEXT.saveFailed + error.message);
    }).then(function () {
      saveBtn.disabled = false;
    });
  }

  body.addEventListener('click', function (event) {
    var trigger = event.target.closest('[data-action]');
    if (!trigger) return;
    var id = trigger.getAttribute('data-id') || '';
    if (trigger.getAttribute('data-action') === 'save-channel') saveChannel(trigger, id);
    else if (trigger.getAttribute('data-action') === 'delete-channel') deleteChannel(id);
  });
  dialForm.addEventListener('submit', saveDialInfo);
  $('reloadBtn').addEventListener('click', load);

  load();
})();

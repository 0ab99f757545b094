// The message patterns page: the patterns with which the recorder's call-center service reads
// the lines of one chosen input. Patterns are added and changed in one dialog, which always
// sends every field: a change replaces the whole pattern.
(function () {
  'use strict';

  var TEXT = {
    loadFailed: 'خطا در بارگذاری: ',
    tableMissing: 'جدول الگوها در این دیتابیس یافت نشد',
    noPatterns: 'برای این لایه الگویی ثبت نشده است',
    tcp: 'TCP',
    serial: 'سریال',
    pickerJoin: ' — ',
    incoming: 'ورودی',
    outgoing: 'خروجی',
    edit: 'ویرایش',
    remove: 'حذف',
    addTitle: 'افزودن الگو',
    editTitle: 'ویرایش الگو',
    saved: 'الگو ذخیره شد',
    saveFailed: 'ذخیره ناموفق: ',
    confirmRemove: 'حذف این الگو؟',
    removed: 'الگو حذف شد',
    removeFailed: 'حذف ناموفق: ',
    networkError: settingsPage.NETWORK_ERROR
  };

  // What a new pattern starts with.
  var NEW_PATTERN = {
    pattern_format: ':DATE_ymd:,:TIME_S:,:EXT:,:CO:,:CALLERID:,:RING:,:DURATION:,:NI:',
    transfer: 'TR',
    internal: 'EXT',
    is_not_answer: 'NA',
    row_spliter: ' ',
    direction: 0
  };

  var statusBox = document.getElementById('pageStatus');
  var picker = document.getElementById('layerSelect');
  var patternsBody = document.getElementById('patternsBody');
  var patternModal = document.getElementById('patternModal');
  var addBtn = document.getElementById('addPatternBtn');
  if (!statusBox || !picker || !patternsBody || !patternModal || !addBtn) return;

  var status = settingsPage.statusLine(statusBox);
  var showStatus = status.show;
  var hideStatus = status.hide;
  var text = settingsPage.text;
  var wholeNumber = settingsPage.wholeNumber;
  var send = settingsPage.send;
  var button = settingsPage.button;

  var state = { layers: [], patterns: [] };

  function $(id) {
    return document.getElementById(id);
  }

  // A cell with its value in one inner element, which carries the value's own styling (a
  // left-to-right code), so that on narrow screens the caption stays on the right.
  function cell(row, label, content, valueClass, cellClass) {
    var td = ui.el('td', cellClass || '');
    td.setAttribute('data-label', label);
    var value = ui.el(valueClass && valueClass.indexOf('ltr') >= 0 ? 'bdi' : 'span', valueClass || '', text(content));
    if (valueClass && valueClass.indexOf('ltr') >= 0) value.dir = 'ltr';
    td.appendChild(value);
    row.appendChild(td);
    return value;
  }

  // A comma-separated list that may break after each comma; as text it is unchanged.
  function listCell(row, label, value, cellClass) {
    var box = cell(row, label, '', 'ltr mono', cellClass);
    text(value).split(',').forEach(function (item, index) {
      if (index > 0) {
        box.appendChild(document.createTextNode(','));
        box.appendChild(document.createElement('wbr'));
      }
      box.appendChild(document.createTextNode(item));
    });
  }

  // One choice per layer; the previous choice stays when its layer is still listed.
  function fillPicker() {
    var previous = picker.value;
    picker.textContent = '';
    state.layers.forEach(function (layer) {
      var option = ui.el('option', '', (layer.port_type === 'TcpIp' ? TEXT.tcp : TEXT.serial) + TEXT.pickerJoin + text(layer.port));
      option.value = text(layer.id);
      picker.appendChild(option);
    });
    var kept = state.layers.some(function (layer) { return layer.id === previous; });
    if (kept) picker.value = previous;
    else if (state.layers.length) picker.value = text(state.layers[0].id);
  }

  function draw() {
    var labels = Array.prototype.map.call(document.querySelectorAll('#patternsTable thead th'), function (th) {
      return th.textContent;
    });
    patternsBody.textContent = '';
    if (!state.patterns.length) {
      var empty = ui.el('tr', 'empty-row');
      var td = ui.el('td', '', TEXT.noPatterns);
      td.colSpan = 11;
      empty.appendChild(td);
      patternsBody.appendChild(empty);
      return;
    }
    state.patterns.forEach(function (p, index) {
      var row = ui.el('tr', 'pattern-row');
      row.setAttribute('data-pattern', text(p.id));
      cell(row, labels[0], toFarsiNum(index + 1), '', 'row-num');
      cell(row, labels[1], p.pattern_name, '', 'cc-name');
      listCell(row, labels[2], p.pattern_key, 'cc-wrap');
      listCell(row, labels[3], p.pattern_format, 'cc-wrap cc-format');
      listCell(row, labels[4], p.filter, 'cc-wrap');
      cell(row, labels[5], p.transfer, 'ltr mono');
      cell(row, labels[6], p.internal, 'ltr mono');
      cell(row, labels[7], p.is_not_answer, 'ltr mono');
      cell(row, labels[8], '"' + text(p.row_spliter) + '"', 'ltr mono cc-spliter');
      cell(row, labels[9], p.direction === 1 ? TEXT.outgoing : TEXT.incoming);
      var actions = ui.el('div', 'cc-buttons');
      cell(row, labels[10], '').appendChild(actions);
      actions.appendChild(button(TEXT.edit, 'edit', text(p.id)));
      actions.appendChild(button(TEXT.remove, 'delete', text(p.id), 'danger'));
      patternsBody.appendChild(row);
    });
  }

  function load() {
    hideStatus();
    var asked = picker.value || '';
    return ui.requestJSON('GET', '/api/settings/ccformat?layer=' + encodeURIComponent(asked)).then(function (answer) {
      var data = answer.data;
      if (!answer.ok || !data) {
        showStatus('err', TEXT.loadFailed + ((data && data.error) || answer.status));
        return;
      }
      if (data.available === false) {
        showStatus('err', data.error || TEXT.tableMissing);
        return;
      }
      if (data.ok === false) showStatus('err', data.error || '');
      state.layers = Array.isArray(data.layers) ? data.layers : [];
      state.patterns = Array.isArray(data.patterns) ? data.patterns : [];
      fillPicker();
      // The first load asks for no layer: once one is chosen, its patterns are fetched at once;
      // so are those of the first layer when the chosen one is gone.
      if (picker.value && picker.value !== asked) return load();
      addBtn.disabled = !picker.value;
      draw();
    }, function () {
      showStatus('err', TEXT.loadFailed + TEXT.networkError);
    });
  }

  function findPattern(id) {
    for (var i = 0; i < state.patterns.length; i++) {
      if (state.patterns[i].id === id) return state.patterns[i];
    }
    return null;
  }

  function openPattern(pattern) {
    var p = pattern || NEW_PATTERN;
    $('patternModalTitle').textContent = pattern ? TEXT.editTitle : TEXT.addTitle;
    $('pt_id').value = pattern ? text(pattern.id) : '';
    $('pt_name').value = text(p.pattern_name);
    $('pt_key').value = text(p.pattern_key);
    $('pt_format').value = text(p.pattern_format);
    $('pt_filter').value = text(p.filter);
    $('pt_transfer').value = text(p.transfer);
    $('pt_internal').value = text(p.internal);
    $('pt_notanswer').value = text(p.is_not_answer);
    $('pt_spliter').value = text(p.row_spliter);
    $('pt_direction').value = p.direction === 1 ? '1' : '0';
    patternModal.classList.add('active');
    $('pt_name').focus();
  }

  function closePattern() {
    patternModal.classList.remove('active');
  }

  function savePattern(event) {
    event.preventDefault();
    var id = $('pt_id').value;
    var body = {
      layer_id: picker.value,
      pattern_name: $('pt_name').value,
      pattern_key: $('pt_key').value,
      pattern_format: $('pt_format').value,
      filter: $('pt_filter').value,
      transfer: $('pt_transfer').value,
      internal: $('pt_internal').value,
      is_not_answer: $('pt_notanswer').value,
      row_spliter: $('pt_spliter').value,
      direction: wholeNumber($('pt_direction').value)
    };
    if (id) body.id = id;
    var saveBtn = $('patternSaveBtn');
    saveBtn.disabled = true;
    send('POST', '/api/settings/ccformat', body).then(function () {
      closePattern();
      return load().then(function () {
        showStatus('ok', TEXT.saved);
      });
    }, function (error) {
      showStatus('err', TEXT.saveFailed + error.message);
    }).then(function () {
      saveBtn.disabled = false;
    });
  }

  function deletePattern(id) {
    if (!window.confirm(TEXT.confirmRemove)) return;
    send('DELETE', '/api/settings/ccformat/' + encodeURIComponent(id)).then(function () {
      return load().then(function () {
        showStatus('ok', TEXT.removed);
      });
    }, function (error) {
      showStatus('err', TEXT.removeFailed + error.message);
    });
  }

  patternsBody.addEventListener('click', function (event) {
    var trigger = event.target.closest('[data-action]');
    if (!trigger) return;
    var id = trigger.getAttribute('data-id') || '';
    if (trigger.getAttribute('data-action') === 'edit') openPattern(findPattern(id));
    else if (trigger.getAttribute('data-action') === 'delete') deletePattern(id);
  });
  picker.addEventListener('change', function () {
    load();
  });
  $('reloadBtn').addEventListener('click', function () {
    load();
  });
  addBtn.addEventListener('click', function () {
    if (picker.value) openPattern(null);
  });
  $('patternForm').addEventListener('submit', savePattern);
  $('patternCancelBtn').addEventListener('click', closePattern);
  document.addEventListener('keydown', function (event) {
    if (event.key === 'Escape') closePattern();
  });

  load();
})();

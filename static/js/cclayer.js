// The call-center inputs page: every physical layer (a serial port of a computer, or a TCP port
// of the exchange) with its communication parameters and pattern count. Layers are added and
// changed in one dialog, tested and removed from their row. The type of an existing layer is
// fixed: the dialog locks it when editing.
(function () {
  'use strict';

  var TEXT = {
    loadFailed: 'خطا در بارگذاری: ',
    tableMissing: 'جدول لایه فیزیکی در این دیتابیس یافت نشد',
    noLayers: 'لایهای ثبت نشده است',
    none: '—',
    on: 'فعال',
    off: 'غیرفعال',
    tcp: 'TCP/IP',
    serial: 'سریال',
    edit: 'ویرایش',
    test: 'تست اتصال',
    remove: 'حذف',
    addTitle: 'افزودن لایه',
    editTitle: 'ویرایش لایه',
    serialPortLabel: 'نام پورت (مثلاً COM1)',
    tcpPortLabel: 'IP سرور مرکز تماس',
    passwordStored: 'مقدار فعلی: ••••••  (برای تغییر وارد کنید)',
    passwordSuffix: ' • رمز ذخیره شده',
    baud: ' baud، ',
    dataBits: ' داده، ',
    stop: '، توقف ',
    saved: 'لایه ذخیره شد',
    saveFailed: 'ذخیره ناموفق: ',
    testing: 'در حال تست اتصال…',
    testFailed: 'تست اتصال ناموفق: ',
    confirmRemove: 'حذف این لایه و همه الگوها/پارامترهای آن؟',
    removed: 'لایه حذف شد',
    removeFailed: 'حذف ناموفق: ',
    networkError: settingsPage.NETWORK_ERROR
  };

  // The stored code of each serial choice is its position in these lists.
  var PARITY = ['Even', 'Mark', 'None', 'Odd', 'Space'];
  var STOP_BITS = ['None', '1', '1.5', '2'];

  // What the dialog shows where an existing layer's answer leaves a value out.
  var ABSENT = { baud_rate: 19200, data_bit: 8, parity: 2, stop_bit: 1, handshake: 2, tcp_port: 2300 };
  var TCP = 'TcpIp';
  var SERIAL = 'SerialPort';

  var statusBox = document.getElementById('pageStatus');
  var layersBody = document.getElementById('layersBody');
  var layerModal = document.getElementById('layerModal');
  if (!statusBox || !layersBody || !layerModal) return;

  var status = settingsPage.statusLine(statusBox);
  var showStatus = status.show;
  var hideStatus = status.hide;
  var text = settingsPage.text;
  var wholeNumber = settingsPage.wholeNumber;
  var send = settingsPage.send;
  var cell = settingsPage.cell;
  var button = settingsPage.button;

  var state = { layers: [] };

  function $(id) {
    return document.getElementById(id);
  }

  function has(params, key) {
    return params && params[key] !== null && params[key] !== undefined;
  }

  // A code's name from its list; a code outside the list as the number, an absent one as nothing.
  function codeName(list, value) {
    if (value === null || value === undefined) return '';
    return list[value] !== undefined ? list[value] : toFarsiNum(value);
  }

  // A left-to-right piece inside the right-to-left cell: an address or a value with its unit.
  function isolated(value) {
    var piece = ui.el('bdi', '', value);
    piece.dir = 'ltr';
    return piece;
  }

  // The parameter summary as pieces that keep their own direction; read as text it is one line.
  function summary(layer) {
    var p = layer.params || {};
    var box = document.createDocumentFragment();
    var add = function (node) {
      box.appendChild(typeof node === 'string' ? document.createTextNode(node) : node);
    };
    if (layer.port_type === TCP) {
      add(isolated(text(layer.port) + ':' + text(p.tcp_port)));
      if (has(p, 'tcp_password')) add(TEXT.passwordSuffix);
      return box;
    }
    add(isolated((has(p, 'baud_rate') ? toFarsiNum(p.baud_rate) : '') + TEXT.baud.replace(/، $/, '')));
    add('، ');
    add((has(p, 'data_bit') ? toFarsiNum(p.data_bit) : '') + TEXT.dataBits);
    add(isolated(codeName(PARITY, p.parity)));
    add(TEXT.stop);
    add(isolated(codeName(STOP_BITS, p.stop_bit)));
    return box;
  }

  function headerLabels() {
    return Array.prototype.map.call(document.querySelectorAll('#layersTable thead th'), function (th) {
      return th.textContent;
    });
  }

  function draw() {
    var labels = headerLabels();
    layersBody.textContent = '';
    if (!state.layers.length) {
      var empty = ui.el('tr', 'empty-row');
      var td = ui.el('td', '', TEXT.noLayers);
      td.colSpan = 8;
      empty.appendChild(td);
      layersBody.appendChild(empty);
      return;
    }
    state.layers.forEach(function (layer, index) {
      var tcp = layer.port_type === TCP;
      var active = !!(layer.params && layer.params.is_active === true);
      var row = ui.el('tr', 'layer-row');
      row.setAttribute('data-layer', text(layer.id));
      cell(row, labels[0], toFarsiNum(index + 1), 'row-num');
      cell(row, labels[1], ui.el('span', 'badge ' + (tcp ? 'badge-incoming' : 'badge-outgoing'), tcp ? TEXT.tcp : TEXT.serial));
      cell(row, labels[2], isolated(text(layer.port)));
      cell(row, labels[3], layer.computer_name ? text(layer.computer_name) : TEXT.none);
      cell(row, labels[4], ui.el('span', 'badge ' + (active ? 'badge-on' : 'badge-off'), active ? TEXT.on : TEXT.off));
      var summaryBox = ui.el('span', 'cc-summary');
      summaryBox.appendChild(summary(layer));
      cell(row, labels[5], summaryBox, 'cc-summary-cell');
      cell(row, labels[6], toFarsiNum(layer.format_count || 0));
      var actions = ui.el('div', 'cc-buttons');
      cell(row, labels[7], actions);
      var id = text(layer.id);
      actions.appendChild(button(TEXT.edit, 'edit', id));
      actions.appendChild(button(TEXT.test, 'test', id));
      actions.appendChild(button(TEXT.remove, 'delete', id, 'danger'));
      layersBody.appendChild(row);
    });
  }

  function load() {
    hideStatus();
    return ui.requestJSON('GET', '/api/settings/cclayer').then(function (answer) {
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
      draw();
    }, function () {
      showStatus('err', TEXT.loadFailed + TEXT.networkError);
    });
  }

  function findLayer(id) {
    for (var i = 0; i < state.layers.length; i++) {
      if (state.layers[i].id === id) return state.layers[i];
    }
    return null;
  }

  // Shows the box of the chosen type and names the port field after it.
  function showType(type) {
    var tcp = type === TCP;
    $('ly_tcpBox').hidden = !tcp;
    $('ly_serialBox').hidden = tcp;
    $('ly_portLabel').textContent = tcp ? TEXT.tcpPortLabel : TEXT.serialPortLabel;
  }

  // A select shows the value when it is one of its choices, else the fallback.
  function choose(select, value, fallback) {
    select.value = String(value);
    if (select.value !== String(value)) select.value = String(fallback);
  }

  function openLayer(layer) {
    var p = (layer && layer.params) || {};
    var pick = function (key) {
      if (!layer) return ABSENT[key];
      return has(p, key) ? p[key] : ABSENT[key];
    };
    $('layerModalTitle').textContent = layer ? TEXT.editTitle : TEXT.addTitle;
    $('ly_id').value = layer ? text(layer.id) : '';
    var type = layer && layer.port_type === TCP ? TCP : SERIAL;
    $('ly_type').value = type;
    $('ly_type').disabled = !!layer;
    $('ly_port').value = layer ? text(layer.port) : '';
    $('ly_computer').value = layer ? text(layer.computer_name) : '';
    choose($('ly_baud'), pick('baud_rate'), ABSENT.baud_rate);
    choose($('ly_databit'), pick('data_bit'), ABSENT.data_bit);
    choose($('ly_parity'), pick('parity'), ABSENT.parity);
    choose($('ly_stopbit'), pick('stop_bit'), ABSENT.stop_bit);
    choose($('ly_handshake'), pick('handshake'), ABSENT.handshake);
    $('ly_rts').checked = layer ? p.rts === 1 : true;
    $('ly_dtr').checked = layer ? p.dtr === 1 : true;
    $('ly_tcpport').value = pick('tcp_port');
    $('ly_tcppass').value = '';
    var placeholder = $('ly_tcppass').getAttribute('data-example');
    if (placeholder === null) {
      placeholder = $('ly_tcppass').getAttribute('placeholder') || '';
      $('ly_tcppass').setAttribute('data-example', placeholder);
    }
    $('ly_tcppass').setAttribute('placeholder', has(p, 'tcp_password') ? TEXT.passwordStored : placeholder);
    $('ly_active').checked = layer ? p.is_active === true : true;
    showType(type);
    layerModal.classList.add('active');
    $('ly_port').focus();
  }

  function closeLayer() {
    layerModal.classList.remove('active');
  }

  function saveLayer(event) {
    event.preventDefault();
    var id = $('ly_id').value;
    var type = $('ly_type').value;
    var params = { is_active: $('ly_active').checked };
    if (type === TCP) {
      params.tcp_port = wholeNumber($('ly_tcpport').value);
      if ($('ly_tcppass').value !== '') params.tcp_password = $('ly_tcppass').value;
    } else {
      params.baud_rate = wholeNumber($('ly_baud').value);
      params.data_bit = wholeNumber($('ly_databit').value);
      params.parity = wholeNumber($('ly_parity').value);
      params.stop_bit = wholeNumber($('ly_stopbit').value);
      params.handshake = wholeNumber($('ly_handshake').value);
      params.rts = $('ly_rts').checked ? 1 : 0;
      params.dtr = $('ly_dtr').checked ? 1 : 0;
    }
    var body = { port_type: type, port: $('ly_port').value, computer_name: $('ly_computer').value, params: params };
    if (id) body.id = id;
    var saveBtn = $('layerSaveBtn');
    saveBtn.disabled = true;
    send('POST', '/api/settings/cclayer', body).then(function () {
      closeLayer();
      return load().then(function () {
        showStatus('ok', TEXT.saved);
      });
    }, function (error) {
      showStatus('err', TEXT.saveFailed + error.message);
    }).then(function () {
      saveBtn.disabled = false;
    });
  }

  function testLayer(trigger, id) {
    trigger.disabled = true;
    showStatus('busy', TEXT.testing);
    ui.requestJSON('GET', '/api/settings/verify?scope=layer&id=' + encodeURIComponent(id)).then(function (answer) {
      var data = answer.data || {};
      if (!answer.ok) showStatus('err', TEXT.testFailed + (data.message || data.error || answer.status));
      else showStatus(data.ok === true ? 'ok' : 'err', text(data.message));
    }, function () {
      showStatus('err', TEXT.testFailed + TEXT.networkError);
    }).then(function () {
      trigger.disabled = false;
    });
  }

  function deleteLayer(id) {
    if (!window.confirm(TEXT.confirmRemove)) return;
    send('DELETE', '/api/settings/cclayer/' + encodeURIComponent(id)).then(function () {
      return load().then(function () {
        showStatus('ok', TEXT.removed);
      });
    }, function (error) {
      showStatus('err', TEXT.removeFailed + error.message);
    });
  }

  layersBody.addEventListener('click', function (event) {
    var trigger = event.target.closest('[data-action]');
    if (!trigger) return;
    var id = trigger.getAttribute('data-id') || '';
    switch (trigger.getAttribute('data-action')) {
      case 'edit': openLayer(findLayer(id)); break;
      case 'test': testLayer(trigger, id); break;
      case 'delete': deleteLayer(id); break;
    }
  });
  $('ly_type').addEventListener('change', function () {
    showType($('ly_type').value);
  });
  $('reloadBtn').addEventListener('click', function () {
    load();
  });
  $('addLayerBtn').addEventListener('click', function () {
    openLayer(null);
  });
  $('layerForm').addEventListener('submit', saveLayer);
  $('layerCancelBtn').addEventListener('click', closeLayer);
  document.addEventListener('keydown', function (event) {
    if (event.key === 'Escape') closeLayer();
  });

  load();
})();

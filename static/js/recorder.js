// The recorder servers page: every recorder server with its storage paths, and every recording
// channel. Servers and paths are added and changed in two dialogs, channels in place. Only the
// fields changed since the page loaded are sent, so two administrators do not undo each other's
// edits and a channel's unset values are not turned into 0 by a rename.
(function () {
  'use strict';

  var TEXT = {
    loadFailed: 'خطا در بارگذاری: ',
    tableMissing: 'جدول سرورهای ضبط در این دیتابیس یافت نشد',
    noServers: 'سروری ثبت نشده است',
    noChannels: 'کانالی یافت نشد',
    mask: '••••••',
    none: '—',
    on: 'فعال',
    off: 'غیرفعال',
    yes: 'بله',
    no: 'خیر',
    used: 'استفاده شده',
    shadowSuffix: ' / سایه',
    typePrefix: 'نوع ',
    edit: 'ویرایش',
    addPath: 'افزودن مسیر',
    test: 'تست اتصال',
    remove: 'حذف',
    save: 'ذخیره',
    addServerTitle: 'افزودن سرور',
    editServerTitle: 'ویرایش سرور',
    addPathTitle: 'افزودن مسیر',
    editPathTitle: 'ویرایش مسیر',
    passwordHint: 'برای تغییر وارد کنید',
    passwordStored: 'مقدار فعلی: ••••••  (برای تغییر وارد کنید)',
    serverSaved: 'سرور ذخیره شد',
    pathSaved: 'مسیر ذخیره شد',
    channelSaved: 'کانال ذخیره شد',
    saveFailed: 'ذخیره ناموفق: ',
    testing: 'در حال تست اتصال…',
    testFailed: 'تست اتصال ناموفق: ',
    confirmServerStart: 'حذف سرور «',
    confirmServerEnd: '» و مسیرهای آن؟',
    confirmPath: 'حذف این مسیر؟',
    serverRemoved: 'سرور حذف شد',
    pathRemoved: 'مسیر حذف شد',
    removeFailed: 'حذف ناموفق: ',
    nothingChanged: 'تغییری برای ذخیره وجود ندارد',
    networkError: settingsPage.NETWORK_ERROR
  };

  var FILE_TYPES = [
    [0, 'BIN (0)'], [1, 'WAV (1)'], [2, 'WAV (2)'], [3, 'WAV (3)'], [4, 'TIF (4)'], [5, 'VKR (5)'], [6, 'MP3 (6)']
  ];

  var statusBox = document.getElementById('pageStatus');
  var serversBody = document.getElementById('serversBody');
  var channelsBody = document.getElementById('channelsBody');
  var serverModal = document.getElementById('serverModal');
  var pathModal = document.getElementById('pathModal');
  if (!statusBox || !serversBody || !channelsBody || !serverModal || !pathModal) return;

  var status = settingsPage.statusLine(statusBox);
  var showStatus = status.show;
  var hideStatus = status.hide;
  var text = settingsPage.text;
  var wholeNumber = settingsPage.wholeNumber;
  var send = settingsPage.send;
  var cell = settingsPage.cell;
  var button = settingsPage.button;

  var state = { servers: [], channels: [] };
  // What the open dialog started from, so that only changed fields are sent.
  var serverLoaded = null;
  var pathLoaded = null;

  function $(id) {
    return document.getElementById(id);
  }

  function num(value) {
    return value === null || value === undefined ? TEXT.none : toFarsiNum(value);
  }

  function badge(active) {
    return ui.el('span', 'badge ' + (active ? 'badge-on' : 'badge-off'), active ? TEXT.on : TEXT.off);
  }

  function emptyRow(body, columns, message) {
    var row = ui.el('tr', 'empty-row');
    var td = ui.el('td', '', message);
    td.colSpan = columns;
    row.appendChild(td);
    body.appendChild(row);
  }

  function headerLabels(tableId) {
    return Array.prototype.map.call(document.querySelectorAll('#' + tableId + ' thead th'), function (th) {
      return th.textContent;
    });
  }

  function drawServers() {
    var labels = headerLabels('serversTable');
    serversBody.textContent = '';
    if (!state.servers.length) {
      emptyRow(serversBody, 14, TEXT.noServers);
      return;
    }
    state.servers.forEach(function (server, index) {
      var paths = Array.isArray(server.paths) ? server.paths : [];
      var row = ui.el('tr', 'server-row');
      row.setAttribute('data-server', text(server.id));
      cell(row, labels[0], toFarsiNum(index + 1), 'row-num');
      cell(row, labels[1], num(server.server_id));
      cell(row, labels[2], text(server.server_name));
      cell(row, labels[3], text(server.server_ip), 'ltr');
      cell(row, labels[4], text(server.username));
      cell(row, labels[5], server.has_password ? TEXT.mask : TEXT.none);
      cell(row, labels[6], text(server.thw_path), 'ltr');
      cell(row, labels[7], num(server.offline_process_share));
      cell(row, labels[8], num(server.itype));
      cell(row, labels[9], badge(server.is_active === true));
      cell(row, labels[10], server.is_shadow ? TEXT.yes : TEXT.no);
      cell(row, labels[11], toFarsiNum(paths.length));
      cell(row, labels[12], server.used ? TEXT.used : TEXT.none);
      var actions = cell(row, labels[13], '', 'actions');
      var key = { 'data-id': text(server.id) };
      actions.appendChild(button(TEXT.edit, 'edit-server', key));
      actions.appendChild(button(TEXT.addPath, 'add-path', key));
      actions.appendChild(button(TEXT.test, 'test-server', key));
      actions.appendChild(button(TEXT.remove, 'delete-server', key, 'danger'));
      serversBody.appendChild(row);
      paths.forEach(function (path) {
        drawPath(path, server, labels);
      });
    });
  }

  function drawPath(path, server, labels) {
    var row = ui.el('tr', 'path-row');
    row.setAttribute('data-path', text(path.id));
    cell(row, '', '');
    cell(row, labels[1], '↳ ' + text(path.id).slice(0, 8) + '…', 'mono').colSpan = 2;
    cell(row, labels[11], text(path.path), 'ltr path-text').colSpan = 3;
    cell(row, labels[4], text(path.username));
    cell(row, labels[5], path.has_password ? TEXT.mask : TEXT.none).colSpan = 2;
    cell(row, labels[8], TEXT.typePrefix + toFarsiNum(text(path.type)));
    var activeCell = cell(row, labels[9], badge(path.is_active === true));
    if (path.is_shadow) activeCell.appendChild(document.createTextNode(TEXT.shadowSuffix));
    // The buttons fill the rest of the row.
    var actions = cell(row, labels[13], '', 'actions');
    actions.colSpan = 3;
    var key = { 'data-id': text(path.id), 'data-server': text(server.id) };
    actions.appendChild(button(TEXT.edit, 'edit-path', key));
    actions.appendChild(button(TEXT.remove, 'delete-path', key, 'danger'));
    serversBody.appendChild(row);
  }

  function input(type, value, label) {
    var field = document.createElement('input');
    field.type = type === 'number' ? 'text' : type;
    // A number field is a text field with the numeric keyboard, so that Persian digits typed
    // into it reach the page (a number field drops them) and are folded to ASCII.
    if (type === 'number') field.setAttribute('inputmode', 'numeric');
    if (type === 'checkbox') field.checked = value === true;
    else field.value = text(value);
    field.setAttribute('aria-label', label);
    return field;
  }

  function drawChannels() {
    var labels = headerLabels('channelsTable');
    channelsBody.textContent = '';
    if (!state.channels.length) {
      emptyRow(channelsBody, 11, TEXT.noChannels);
      return;
    }
    state.channels.forEach(function (channel, index) {
      var row = ui.el('tr', 'channel-row');
      row.setAttribute('data-channel', text(channel.id));
      cell(row, labels[0], toFarsiNum(index + 1), 'row-num');
      cell(row, labels[1], num(channel.channel_id));
      cell(row, labels[2], num(channel.channel_num));
      cell(row, labels[3], input('text', channel.name, labels[3])).firstChild.setAttribute('data-field', 'name');
      cell(row, labels[4], channel.server_name ? channel.server_name : TEXT.none);
      cell(row, labels[5], input('text', channel.callcenter_co, labels[5])).firstChild.setAttribute('data-field', 'callcenter_co');
      cell(row, labels[6], input('checkbox', channel.fax_detection, labels[6])).firstChild.setAttribute('data-field', 'fax_detection');
      cell(row, labels[7], input('checkbox', channel.mdc_detection, labels[7])).firstChild.setAttribute('data-field', 'mdc_detection');
      var select = document.createElement('select');
      select.setAttribute('aria-label', labels[8]);
      select.setAttribute('data-field', 'output_file_type');
      FILE_TYPES.forEach(function (type) {
        var option = ui.el('option', '', type[1]);
        option.value = String(type[0]);
        if (channel.output_file_type === type[0]) option.selected = true;
        select.appendChild(option);
      });
      cell(row, labels[8], select);
      cell(row, labels[9], input('number', channel.agc, labels[9]), 'num').firstChild.setAttribute('data-field', 'agc');
      var actions = cell(row, labels[10], '', 'actions');
      actions.appendChild(button(TEXT.save, 'save-channel', { 'data-id': text(channel.id) }, 'primary'));
      channelsBody.appendChild(row);
    });
  }

  function load() {
    hideStatus();
    return ui.requestJSON('GET', '/api/settings/recorder').then(function (answer) {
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
      state.servers = Array.isArray(data.servers) ? data.servers : [];
      state.channels = Array.isArray(data.channels) ? data.channels : [];
      drawServers();
      drawChannels();
    }, function () {
      showStatus('err', TEXT.loadFailed + TEXT.networkError);
    });
  }

  function findServer(id) {
    for (var i = 0; i < state.servers.length; i++) {
      if (state.servers[i].id === id) return state.servers[i];
    }
    return null;
  }

  function findPath(serverId, id) {
    var server = findServer(serverId);
    var paths = server && Array.isArray(server.paths) ? server.paths : [];
    for (var i = 0; i < paths.length; i++) {
      if (paths[i].id === id) return paths[i];
    }
    return null;
  }

  function openModal(modal, focusId) {
    modal.classList.add('active');
    var first = $(focusId);
    if (first) first.focus();
  }

  function closeModal(modal) {
    modal.classList.remove('active');
  }

  function setPasswordField(field, stored) {
    field.value = '';
    field.setAttribute('placeholder', stored ? TEXT.passwordStored : TEXT.passwordHint);
  }

  // The server dialog's values, as the request sends them.
  function serverValues() {
    return {
      server_name: $('srv_name').value,
      server_ip: $('srv_ip').value,
      username: $('srv_user').value,
      password: $('srv_pass').value,
      thw_path: $('srv_thw').value,
      offline_process_share: wholeNumber($('srv_share').value),
      itype: wholeNumber($('srv_itype').value),
      is_active: $('srv_active').checked,
      is_shadow: $('srv_shadow').checked
    };
  }

  function openServer(server) {
    $('serverModalTitle').textContent = server ? TEXT.editServerTitle : TEXT.addServerTitle;
    $('srv_id').value = server ? text(server.id) : '';
    $('srv_name').value = server ? text(server.server_name) : '';
    $('srv_ip').value = server ? text(server.server_ip) : '';
    $('srv_user').value = server ? text(server.username) : '';
    $('srv_thw').value = server ? text(server.thw_path) : '';
    $('srv_share').value = server && server.offline_process_share !== null ? server.offline_process_share : 100;
    $('srv_itype').value = server && server.itype !== null ? server.itype : 0;
    $('srv_active').checked = server ? server.is_active === true : false;
    $('srv_shadow').checked = server ? server.is_shadow === true : false;
    setPasswordField($('srv_pass'), server && server.has_password === true);
    serverLoaded = server ? serverValues() : null;
    openModal(serverModal, 'srv_name');
  }

  // Only what differs from what the dialog opened with; every field for a new record.
  function changedFields(values, loaded) {
    var body = {};
    Object.keys(values).forEach(function (key) {
      if (!loaded || values[key] !== loaded[key]) body[key] = values[key];
    });
    return body;
  }

  function saveServer(event) {
    event.preventDefault();
    var id = $('srv_id').value;
    var body = changedFields(serverValues(), serverLoaded);
    if (id) {
      if (!Object.keys(body).length) {
        closeModal(serverModal);
        showStatus('ok', TEXT.nothingChanged);
        return;
      }
      body.id = id;
    }
    var saveBtn = $('serverSaveBtn');
    saveBtn.disabled = true;
    send('POST', '/api/settings/recorder', body).then(function () {
      closeModal(serverModal);
      showStatus('ok', TEXT.serverSaved);
      return load().then(function () {
        showStatus('ok', TEXT.serverSaved);
      });
    }, function (error) {
      showStatus('err', TEXT.saveFailed + error.message);
    }).then(function () {
      saveBtn.disabled = false;
    });
  }

  function pathValues() {
    return {
      path: $('pth_path').value,
      username: $('pth_user').value,
      password: $('pth_pass').value,
      type: wholeNumber($('pth_type').value),
      is_active: $('pth_active').checked,
      is_shadow: $('pth_shadow').checked
    };
  }

  function openPath(serverId, path) {
    $('pathModalTitle').textContent = path ? TEXT.editPathTitle : TEXT.addPathTitle;
    $('pth_id').value = path ? text(path.id) : '';
    $('pth_server').value = serverId;
    $('pth_path').value = path ? text(path.path) : '';
    $('pth_user').value = path ? text(path.username) : '';
    $('pth_type').value = path ? String(path.type === 1 ? 1 : 0) : '0';
    $('pth_active').checked = path ? path.is_active === true : true;
    $('pth_shadow').checked = path ? path.is_shadow === true : false;
    setPasswordField($('pth_pass'), path && path.has_password === true);
    pathLoaded = path ? pathValues() : null;
    openModal(pathModal, 'pth_path');
  }

  function savePath(event) {
    event.preventDefault();
    var id = $('pth_id').value;
    var body = changedFields(pathValues(), pathLoaded);
    if (id) {
      if (!Object.keys(body).length) {
        closeModal(pathModal);
        showStatus('ok', TEXT.nothingChanged);
        return;
      }
      body.id = id;
    }
    body.server_id = $('pth_server').value;
    var saveBtn = $('pathSaveBtn');
    saveBtn.disabled = true;
    send('POST', '/api/settings/recorder/path', body).then(function () {
      closeModal(pathModal);
      return load().then(function () {
        showStatus('ok', TEXT.pathSaved);
      });
    }, function (error) {
      showStatus('err', TEXT.saveFailed + error.message);
    }).then(function () {
      saveBtn.disabled = false;
    });
  }

  function testServer(trigger, id) {
    trigger.disabled = true;
    showStatus('busy', TEXT.testing);
    ui.requestJSON('GET', '/api/settings/verify?scope=recorder&id=' + encodeURIComponent(id)).then(function (answer) {
      var data = answer.data || {};
      if (!answer.ok) showStatus('err', TEXT.testFailed + (data.message || data.error || answer.status));
      else showStatus(data.ok === true ? 'ok' : 'err', text(data.message));
    }, function () {
      showStatus('err', TEXT.testFailed + TEXT.networkError);
    }).then(function () {
      trigger.disabled = false;
    });
  }

  function deleteServer(id) {
    var server = findServer(id);
    var name = server ? text(server.server_name) : id;
    if (!window.confirm(TEXT.confirmServerStart + name + TEXT.confirmServerEnd)) return;
    send('DELETE', '/api/settings/recorder/server/' + encodeURIComponent(id)).then(function () {
      return load().then(function () {
        showStatus('ok', TEXT.serverRemoved);
      });
    }, function (error) {
      showStatus('err', TEXT.removeFailed + error.message);
    });
  }

  function deletePath(id) {
    if (!window.confirm(TEXT.confirmPath)) return;
    send('DELETE', '/api/settings/recorder/path/' + encodeURIComponent(id)).then(function () {
      return load().then(function () {
        showStatus('ok', TEXT.pathRemoved);
      });
    }, function (error) {
      showStatus('err', TEXT.removeFailed + error.message);
    });
  }

  function channelOf(id) {
    for (var i = 0; i < state.channels.length; i++) {
      if (state.channels[i].id === id) return state.channels[i];
    }
    return null;
  }

  // A row's editors against the channel as loaded: only what was changed is sent.
  function saveChannel(trigger, id) {
    var row = trigger.closest('tr');
    var channel = channelOf(id);
    if (!row || !channel) return;
    var field = function (name) {
      return row.querySelector('[data-field="' + name + '"]');
    };
    var values = {
      name: field('name').value,
      callcenter_co: field('callcenter_co').value,
      fax_detection: field('fax_detection').checked,
      mdc_detection: field('mdc_detection').checked,
      output_file_type: wholeNumber(field('output_file_type').value),
      agc: wholeNumber(field('agc').value)
    };
    var loaded = {
      name: text(channel.name),
      callcenter_co: text(channel.callcenter_co),
      fax_detection: channel.fax_detection === true,
      mdc_detection: channel.mdc_detection === true,
      output_file_type: channel.output_file_type === null ? null : channel.output_file_type,
      agc: channel.agc === null ? null : channel.agc
    };
    var body = {};
    Object.keys(values).forEach(function (key) {
      if (values[key] !== loaded[key]) body[key] = values[key];
    });
    // An unset file type shows the first type; it is sent only when the administrator picked one.
    if (loaded.output_file_type === null && field('output_file_type').getAttribute('data-touched') !== 'true') {
      delete body.output_file_type;
    }
    if (loaded.agc === null && field('agc').value.trim() === '') delete body.agc;
    if (!Object.keys(body).length) {
      showStatus('ok', TEXT.nothingChanged);
      return;
    }
    body.id = id;
    trigger.disabled = true;
    send('POST', '/api/settings/recorder/channels', body).then(function () {
      return load().then(function () {
        showStatus('ok', TEXT.channelSaved);
      });
    }, function (error) {
      showStatus('err', TEXT.saveFailed + error.message);
    }).then(function () {
      trigger.disabled = false;
    });
  }

  document.addEventListener('click', function (event) {
    var trigger = event.target.closest('[data-action]');
    if (!trigger) return;
    var id = trigger.getAttribute('data-id') || '';
    switch (trigger.getAttribute('data-action')) {
      case 'edit-server': openServer(findServer(id)); break;
      case 'add-path': openPath(id, null); break;
      case 'test-server': testServer(trigger, id); break;
      case 'delete-server': deleteServer(id); break;
      case 'edit-path': openPath(trigger.getAttribute('data-server'), findPath(trigger.getAttribute('data-server'), id)); break;
      case 'delete-path': deletePath(id); break;
      case 'save-channel': saveChannel(trigger, id); break;
    }
  });
  channelsBody.addEventListener('change', function (event) {
    if (event.target.getAttribute('data-field') === 'output_file_type') event.target.setAttribute('data-touched', 'true');
  });

  $('reloadBtn').addEventListener('click', function () {
    load();
  });
  $('addServerBtn').addEventListener('click', function () {
    openServer(null);
  });
  $('serverForm').addEventListener('submit', saveServer);
  $('pathForm').addEventListener('submit', savePath);
  $('serverCancelBtn').addEventListener('click', function () {
    closeModal(serverModal);
  });
  $('pathCancelBtn').addEventListener('click', function () {
    closeModal(pathModal);
  });
  document.addEventListener('keydown', function (event) {
    if (event.key !== 'Escape') return;
    closeModal(serverModal);
    closeModal(pathModal);
  });

  load();
})();

// The IMS version page: the newest version announced to the IMS component, and a new
// announcement. Every IMS client acts on a new row and no row is ever removed, so the page asks
// before announcing and never sends one without a version.
(function () {
  'use strict';

  var TEXT = {
    loadFailed: 'خطا در بارگذاری: ',
    tableMissing: 'جدول نسخه IMS در این دیتابیس یافت نشد',
    project: 'VakorIMS',
    nothingYet: 'هنوز نسخهای ثبت نشده است — فرم زیر را تکمیل و ثبت کنید',
    saving: 'در حال ذخیره…',
    saved: 'نسخه جدید ثبت شد',
    saveFailed: 'ذخیره ناموفق: ',
    emptyVersion: 'شماره نسخه را وارد کنید: اعلام نسخه بدون شماره برای کلاینتهای IMS قابل استفاده نیست.',
    confirmStart: 'نسخه «',
    confirmEnd: '» به همه کلاینتهای IMS اعلام شود؟ این ردیف بعداً قابل حذف نیست.',
    networkError: settingsPage.NETWORK_ERROR
  };

  var statusBox = document.getElementById('pageStatus');
  var form = document.getElementById('imsForm');
  if (!statusBox || !form) return;

  var status = settingsPage.statusLine(statusBox);
  var showStatus = status.show;
  var hideStatus = status.hide;
  var text = settingsPage.text;

  function $(id) {
    return document.getElementById(id);
  }

  function load() {
    hideStatus();
    return ui.requestJSON('GET', '/api/settings/ims').then(function (answer) {
      var data = answer.data;
      if (!answer.ok || !data) {
        showStatus('err', TEXT.loadFailed + ((data && data.error) || answer.status));
        return;
      }
      if (data.available === false) {
        showStatus('err', data.error || TEXT.tableMissing);
        return;
      }
      $('ims_project').value = text(data.project_name) || TEXT.project;
      $('ims_version').value = text(data.version);
      $('ims_newverpath').value = text(data.new_ver_path);
      $('ims_filepath').value = text(data.file_path);
      $('ims_msg').value = text(data.msg);
      $('ims_user').value = text(data.user_name);
      if (!text(data.version) && !text(data.new_ver_path)) showStatus('busy', TEXT.nothingYet);
    }, function () {
      showStatus('err', TEXT.loadFailed + TEXT.networkError);
    });
  }

  function save(event) {
    event.preventDefault();
    var version = $('ims_version').value;
    if (!version.trim()) {
      showStatus('err', TEXT.emptyVersion);
      $('ims_version').focus();
      return;
    }
    if (!window.confirm(TEXT.confirmStart + version.trim() + TEXT.confirmEnd)) return;
    var saveBtn = $('imsSaveBtn');
    saveBtn.disabled = true;
    showStatus('busy', TEXT.saving);
    ui.requestJSON('POST', '/api/settings/ims', {
      version: version,
      new_ver_path: $('ims_newverpath').value,
      file_path: $('ims_filepath').value,
      msg: $('ims_msg').value
    }).then(function (answer) {
      var data = answer.data || {};
      if (!answer.ok || data.ok === false) {
        showStatus('err', TEXT.saveFailed + (data.error || answer.status));
        return null;
      }
      return load().then(function () {
        showStatus('ok', TEXT.saved);
      });
    }, function () {
      showStatus('err', TEXT.saveFailed + TEXT.networkError);
    }).then(function () {
      saveBtn.disabled = false;
    });
  }

  form.addEventListener('submit', save);
  $('reloadBtn').addEventListener('click', load);

  load();
})();

// 24-hour time picker. Replaces a native time input by a read-only field that shows HH:MM in
// Persian digits and opens two drop-downs; the hidden input keeps the ASCII "HH:MM" that the page
// sends. Uses PickerKit from jalali-picker.js and toFarsiNum from i18n.js, both loaded before it.
// Global on purpose: attachTimePicker.
'use strict';

function attachTimePicker(input) {
  if (!input) return undefined;
  var POPUP_WIDTH_PX = 220;
  var HOURS = 24;
  var MINUTES = 60;
  var pad2 = PickerKit.pad2;
  var parts = PickerKit.makeDisplay(input, 'HH:MM');
  var display = parts.display;
  // Kept between openings: an empty field opens at the previous choice (00:00 at first).
  var state = { hour: 0, minute: 0 };

  function readPart(text) {
    var value = parseInt(text, 10);
    return isNaN(value) ? 0 : value;
  }

  function choice(count, selected, onChange) {
    var select = document.createElement('select');
    select.className = 'picker-select';
    for (var i = 0; i < count; i++) {
      var option = document.createElement('option');
      option.value = String(i);
      option.textContent = toFarsiNum(pad2(i));
      if (i === selected) option.selected = true;
      select.appendChild(option);
    }
    select.addEventListener('change', function () { onChange(Number(select.value)); });
    return select;
  }

  var control = PickerKit.popupControl(display, POPUP_WIDTH_PX, 'time-popup',
    function () {
      if (!input.value) return;
      var fields = input.value.split(':');
      state.hour = readPart(fields[0]);
      state.minute = readPart(fields[1]);
    },
    function (popup) {
      var row = document.createElement('div');
      row.className = 'picker-time-row';
      var hours = choice(HOURS, state.hour, function (value) { state.hour = value; });
      hours.setAttribute('aria-label', 'ساعت');
      var minutes = choice(MINUTES, state.minute, function (value) { state.minute = value; });
      minutes.setAttribute('aria-label', 'دقیقه');
      var colon = document.createElement('span');
      colon.className = 'picker-colon';
      colon.textContent = ':';
      row.append(hours, colon, minutes);

      var confirm = PickerKit.button('picker-action', 'تایید');
      confirm.addEventListener('click', function () {
        var text = pad2(state.hour) + ':' + pad2(state.minute);
        input.value = text;
        display.value = toFarsiNum(text);
        control.finish();
      });
      popup.replaceChildren(row, confirm);
    },
    function (popup) {
      return popup.querySelector('.picker-select');
    });

  if (input.value) display.value = toFarsiNum(input.value);
  return { display: display, wrapper: parts.wrapper };
}

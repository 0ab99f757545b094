// The calls page's player, made for reviewing calls: playback speed (kept for the next visit), ten
// seconds back and forward, keyboard shortcuts while the player is open, the next call of the
// list without closing, and a waveform of the recording with a click to seek. The page script
// (app.js) owns opening and closing; it hands over the audio element and two hooks.
//
// The time line runs left to right (start on the left), as the seek bar beside it does and as
// every player a user knows does, also on a right-to-left page; → therefore moves forward.
'use strict';

var ReviewPlayer = (function () {
  var RATES = [0.75, 1, 1.25, 1.5, 2];
  var RATE_STORAGE_KEY = 'callPlayerRate';
  var SKIP_BUTTON_S = 10;
  var SKIP_KEY_S = 5;
  var SKIP_SHIFT_KEY_S = 10;
  // The waveform is drawn from a second read of the recording; beyond this size (about twenty
  // minutes of telephone-quality WAV) the page leaves it out rather than hold the whole decoded
  // call in memory.
  var WAVE_MAX_BYTES = 24 * 1024 * 1024;
  // Decoded at telephone rate: enough for a picture, and a sixth of the memory of 48 kHz.
  var WAVE_SAMPLE_RATE = 8000;
  var WAVE_BUCKETS = 600;
  var WAVE_BAR_GAP_PX = 1;

  function readRate() {
    try {
      var stored = Number(window.localStorage.getItem(RATE_STORAGE_KEY));
      return RATES.indexOf(stored) >= 0 ? stored : 1;
    } catch (e) {
      return 1;
    }
  }

  function storeRate(rate) {
    try {
      window.localStorage.setItem(RATE_STORAGE_KEY, String(rate));
    } catch (e) {
      // The choice then lasts for this page only.
    }
  }

  // Typing keeps its keys: a text field, a list of choices, and the volume slider (whose arrows
  // move the volume) get them; on the seek bar the arrows skip like everywhere else.
  function keepsKeys(target) {
    if (!target || !target.closest) return false;
    if (target.isContentEditable || target.closest('textarea, select')) return true;
    if (target.tagName !== 'INPUT') return false;
    if (target.type === 'range') return target.id === 'playerVolume';
    return ['button', 'checkbox', 'radio'].indexOf(target.type) < 0;
  }

  // The largest absolute sample of each of `count` equal slices of the recording, scaled so the
  // loudest slice is 1.
  function peaksOf(buffer, count) {
    var data = buffer.getChannelData(0);
    var peaks = new Float32Array(count);
    var size = data.length / count;
    var loudest = 0;
    for (var i = 0; i < count; i++) {
      var end = Math.min(data.length, Math.floor((i + 1) * size));
      var peak = 0;
      for (var j = Math.floor(i * size); j < end; j++) {
        var value = data[j] < 0 ? -data[j] : data[j];
        if (value > peak) peak = value;
      }
      peaks[i] = peak;
      if (peak > loudest) loudest = peak;
    }
    if (loudest > 0) for (var k = 0; k < count; k++) peaks[k] /= loudest;
    return peaks;
  }

  // Resolves to the recording's peaks, or rejects when it cannot be read or decoded here.
  function loadPeaks(url, signal) {
    // Asked as a range from the start, as the audio element asks, so the server answers both alike.
    return fetch(url, { credentials: 'same-origin', signal: signal, headers: { Range: 'bytes=0-' } }).then(function (res) {
      var size = Number(res.headers.get('Content-Length') || 0);
      if (!res.ok || size > WAVE_MAX_BYTES) throw new Error('no waveform');
      return res.arrayBuffer();
    }).then(function (bytes) {
      var Offline = window.OfflineAudioContext || window.webkitOfflineAudioContext;
      if (!Offline) throw new Error('no Web Audio');
      var context = new Offline(1, 1, WAVE_SAMPLE_RATE);
      return new Promise(function (resolve, reject) {
        var done = context.decodeAudioData(bytes, resolve, reject);
        if (done && done.catch) done.catch(reject);
      });
    }).then(function (buffer) {
      return peaksOf(buffer, WAVE_BUCKETS);
    });
  }

  // hooks: audio (the element), overlay (the player dialog), current() (the play button of the
  // open call's row, or null), open(button) (opens that row's call).
  function create(hooks) {
    var audio = hooks.audio;
    var overlay = hooks.overlay;
    var speed = document.getElementById('playerSpeed');
    var back = document.getElementById('playerBack');
    var forward = document.getElementById('playerForward');
    var next = document.getElementById('playerNext');
    var play = document.getElementById('playerPlay');
    var wave = document.getElementById('playerWave');
    var rate = readRate();
    var peaks = null;
    var waveLoad = null;

    function isOpen() {
      return !overlay.hidden;
    }

    // ---- speed ----

    function applyRate() {
      audio.defaultPlaybackRate = rate;
      audio.playbackRate = rate;
    }

    speed.value = String(rate);
    applyRate();
    speed.addEventListener('change', function () {
      var chosen = Number(speed.value);
      if (RATES.indexOf(chosen) < 0) return;
      rate = chosen;
      storeRate(rate);
      applyRate();
    });
    // A new source starts at the default rate; the chosen one holds for every call.
    audio.addEventListener('loadstart', applyRate);

    // ---- skips ----

    function skip(seconds) {
      if (!audio.getAttribute('src')) return;
      var length = isFinite(audio.duration) ? audio.duration : Infinity;
      audio.currentTime = Math.max(0, Math.min(length, audio.currentTime + seconds));
    }

    back.addEventListener('click', function () { skip(-SKIP_BUTTON_S); });
    forward.addEventListener('click', function () { skip(SKIP_BUTTON_S); });

    // ---- next call ----

    // The play button of the first playable row after the open call's row.
    function nextButton() {
      var current = hooks.current();
      var row = current && current.isConnected ? current.closest('tr') : null;
      for (row = row && row.nextElementSibling; row; row = row.nextElementSibling) {
        var button = row.querySelector('button.play-btn');
        if (button && !button.disabled) return button;
      }
      return null;
    }

    function updateNext() {
      next.disabled = !isOpen() || nextButton() === null;
    }

    next.addEventListener('click', function () {
      var button = nextButton();
      if (!button) return;
      hooks.open(button);
      button.closest('tr').scrollIntoView({ block: 'nearest' });
    });
    // Rows come with scrolling and their buttons change with the availability check.
    var rows = document.getElementById('resultsBody');
    if (rows && window.MutationObserver) {
      new MutationObserver(function () {
        if (isOpen()) updateNext();
      }).observe(rows, { childList: true, subtree: true, attributes: true, attributeFilter: ['disabled'] });
    }

    // ---- keyboard ----

    var spaceTaken = false;

    // The play button's own toggle, so both ways behave alike.
    function togglePlayback() {
      play.click();
    }

    document.addEventListener('keydown', function (event) {
      if (!isOpen() || event.ctrlKey || event.altKey || event.metaKey || keepsKeys(event.target)) return;
      if (event.key === ' ' || event.key === 'Spacebar') {
        event.preventDefault();
        // A focused button would take the same press as a click when the key comes up.
        spaceTaken = true;
        if (!event.repeat) togglePlayback();
      } else if (event.key === 'ArrowRight' || event.key === 'ArrowLeft') {
        event.preventDefault();
        var seconds = event.shiftKey ? SKIP_SHIFT_KEY_S : SKIP_KEY_S;
        skip(event.key === 'ArrowRight' ? seconds : -seconds);
      }
    });
    document.addEventListener('keyup', function (event) {
      if (!spaceTaken || (event.key !== ' ' && event.key !== 'Spacebar')) return;
      spaceTaken = false;
      event.preventDefault();
    });

    // ---- waveform ----

    // A theme variable's colour; the canvas's own text colour where the sheet lacks it.
    function themeColour(name) {
      var style = window.getComputedStyle(wave);
      return style.getPropertyValue(name).trim() || style.color;
    }

    // Bars up to the position in the accent colour, the rest dimmed.
    function drawWave() {
      if (!peaks || wave.hidden) return;
      var ratio = window.devicePixelRatio || 1;
      var width = Math.round(wave.clientWidth * ratio);
      var height = Math.round(wave.clientHeight * ratio);
      if (width === 0 || height === 0) return;
      if (wave.width !== width) wave.width = width;
      if (wave.height !== height) wave.height = height;
      var context = wave.getContext('2d');
      context.clearRect(0, 0, width, height);
      var played = audio.duration > 0 ? audio.currentTime / audio.duration : 0;
      var gap = WAVE_BAR_GAP_PX * ratio;
      var bars = Math.max(1, Math.floor(width / (2 * ratio + gap)));
      var barWidth = width / bars;
      var done = themeColour('--accent');
      var rest = themeColour('--text-dim');
      for (var i = 0; i < bars; i++) {
        var peak = peaks[Math.min(peaks.length - 1, Math.floor((i / bars) * peaks.length))];
        var bar = Math.max(ratio, peak * height * 0.9);
        context.fillStyle = (i + 0.5) / bars <= played ? done : rest;
        context.fillRect(i * barWidth, (height - bar) / 2, Math.max(1, barWidth - gap), bar);
      }
    }

    function hideWave() {
      peaks = null;
      wave.hidden = true;
    }

    function showWave(url) {
      if (waveLoad) waveLoad.abort();
      hideWave();
      if (!window.fetch || !window.AbortController) return;
      var mine = new AbortController();
      waveLoad = mine;
      loadPeaks(url, mine.signal).then(function (found) {
        if (waveLoad !== mine) return;
        waveLoad = null;
        peaks = found;
        wave.hidden = false;
        drawWave();
      }).catch(function () {
        // A format the browser cannot decode, a file too large or a failed read: no waveform.
        if (waveLoad === mine) waveLoad = null;
      });
    }

    wave.addEventListener('click', function (event) {
      if (!(audio.duration > 0)) return;
      var box = wave.getBoundingClientRect();
      var at = Math.max(0, Math.min(1, (event.clientX - box.left) / box.width));
      audio.currentTime = at * audio.duration;
      drawWave();
    });
    audio.addEventListener('timeupdate', drawWave);
    audio.addEventListener('seeked', drawWave);
    window.addEventListener('resize', drawWave);
    // The theme switch repaints the page, the canvas included.
    new MutationObserver(drawWave).observe(document.documentElement, { attributes: true, attributeFilter: ['data-theme'] });

    return {
      // A call was opened (also from the next-call button) with its stream address.
      opened: function (url) {
        applyRate();
        updateNext();
        showWave(url);
      },
      closed: function () {
        if (waveLoad) waveLoad.abort();
        waveLoad = null;
        hideWave();
        next.disabled = true;
      }
    };
  }

  return { create: create };
})();

// The 100 MB recording that the streaming figures read: the file of one playable call of the
// demo, replaced by a WAV file of that size. Kept in the bench data, so later runs reuse it.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { api } = require('./server');

const RECORDING_BYTES = 100 * 1024 * 1024;
const WAV_HEADER_BYTES = 44;
const CHUNK_BYTES = 1024 * 1024;
const SAMPLE_RATE = 8000;

function wavHeader(dataBytes) {
  const header = Buffer.alloc(WAV_HEADER_BYTES);
  header.write('RIFF', 0);
  header.writeUInt32LE(dataBytes + WAV_HEADER_BYTES - 8, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20); // PCM
  header.writeUInt16LE(1, 22); // mono
  header.writeUInt32LE(SAMPLE_RATE, 24);
  header.writeUInt32LE(SAMPLE_RATE * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36);
  header.writeUInt32LE(dataBytes, 40);
  return header;
}

function writeRecording(file) {
  const tmp = `${file}.bench-tmp`;
  const fd = fs.openSync(tmp, 'w', 0o644);
  try {
    fs.writeSync(fd, wavHeader(RECORDING_BYTES - WAV_HEADER_BYTES));
    // A slow tone: samples that change, so nothing on the way could shrink the bytes.
    const chunk = Buffer.alloc(CHUNK_BYTES);
    for (let i = 0; i < CHUNK_BYTES / 2; i++) chunk.writeInt16LE(Math.round(8000 * Math.sin(i / 9)), i * 2);
    let left = RECORDING_BYTES - WAV_HEADER_BYTES;
    while (left > 0) {
      const n = Math.min(left, CHUNK_BYTES);
      fs.writeSync(fd, chunk, 0, n);
      left -= n;
    }
  } finally {
    fs.closeSync(fd);
  }
  // A new file, not a write through the demo's hard link that other calls share.
  fs.renameSync(tmp, file);
}

function findFiles(dir, needle) {
  const found = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true, recursive: true })) {
    if (entry.isFile() && entry.name.toLowerCase().includes(needle)) found.push(path.join(entry.parentPath ?? entry.path, entry.name));
  }
  return found;
}

// Picks the newest playable call of the last call table whose file can be found by its id.
async function prepareRecording(url, cookie, installDir) {
  const latest = await api(url, cookie, '/api/latest?page=1&per_page=100');
  const items = latest.calls.map((call) => ({ call_id: call.call_id, table: call.table }));
  const checked = await api(url, cookie, '/api/audio/check', { items });
  for (const item of items) {
    if (!checked.available[`${item.call_id}|${item.table}`]) continue;
    // Recorder-server files carry the first 8 digits of the call id, archive files all of it.
    const files = findFiles(path.join(installDir, 'shares'), item.call_id.replaceAll('-', '').slice(0, 8))
      .concat(findFiles(path.join(installDir, 'shares'), item.call_id));
    if (files.length !== 1) continue;
    const file = files[0];
    if (fs.statSync(file).size !== RECORDING_BYTES) writeRecording(file);
    const query = `call_id=${encodeURIComponent(item.call_id)}&table=${encodeURIComponent(item.table)}`;
    return { file, route: `/api/audio/stream?${query}`, bytes: RECORDING_BYTES };
  }
  throw new Error('no playable call among the newest 100 of the last call table');
}

module.exports = { prepareRecording };

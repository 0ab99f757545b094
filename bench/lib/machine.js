// The machine the figures were taken on.
'use strict';

const fs = require('node:fs');
const os = require('node:os');

function describeMachine() {
  const cpuinfo = fs.readFileSync('/proc/cpuinfo', 'utf8');
  const model = (cpuinfo.match(/^model name\s*:\s*(.*)$/m) || [])[1] || os.cpus()[0]?.model || 'unknown';
  const memKb = Number((fs.readFileSync('/proc/meminfo', 'utf8').match(/^MemTotal:\s+(\d+)/m) || [])[1] || 0);
  return {
    cpus: os.availableParallelism ? os.availableParallelism() : os.cpus().length,
    model: model.trim(),
    memory: `${(memKb / 1024 / 1024).toFixed(1)} GiB`,
    kernel: os.release(),
  };
}

function loadAverage() {
  return os.loadavg().map((v) => v.toFixed(2)).join(' ');
}

module.exports = { describeMachine, loadAverage };

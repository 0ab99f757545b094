// Order statistics of timing samples and the formats the figures table uses.
'use strict';

function quantile(samples, q) {
  const sorted = [...samples].sort((a, b) => a - b);
  // Nearest rank: with 5 samples p95 is the largest, as it should be with so few.
  const rank = Math.min(sorted.length, Math.max(1, Math.ceil(q * sorted.length)));
  return sorted[rank - 1];
}

function summary(samples) {
  return { median: quantile(samples, 0.5), p95: quantile(samples, 0.95), runs: samples.length };
}

function ms(value) {
  if (value >= 10000) return `${(value / 1000).toFixed(1)} s`;
  if (value >= 100) return `${value.toFixed(0)} ms`;
  if (value >= 10) return `${value.toFixed(1)} ms`;
  return `${value.toFixed(2)} ms`;
}

function latency(s) {
  return `${ms(s.median)} (p95 ${ms(s.p95)}, ${s.runs} runs)`;
}

function rate(value, unit) {
  return `${value >= 100 ? value.toFixed(0) : value.toFixed(1)} ${unit}`;
}

function mib(bytes) {
  return `${(bytes / (1024 * 1024)).toFixed(1)} MiB`;
}

function ratio(value, reference) {
  if (!reference) return '-';
  const r = value / reference;
  return r >= 10 ? `${r.toFixed(0)}x` : r >= 0.1 ? `${r.toFixed(2)}x` : `${r.toFixed(4)}x`;
}

module.exports = { quantile, summary, ms, latency, rate, mib, ratio };

// The dashboard's page: reads the tracker's /api/ every two seconds and redraws what changed.
// The summary and the settings are read each time; the rest only when a new request arrived.
// Every text goes in through textContent, so nothing a client sent can become markup.
'use strict';

const PollMs = 2000;
const charts = {};
let shownRequestId;  // the newest request the tables show (undefined: none drawn yet)

async function getJson(name) {
  const response = await fetch('/api/' + name, {cache: 'no-store'});
  const json = await response.json();
  if (!response.ok) throw new Error('/api/' + name + ': ' + (json.error || response.status));
  return json;
}

function cell(row, text, className) {
  const td = document.createElement('td');
  td.textContent = text === null || text === undefined ? '' : String(text);
  if (className) td.className = className;
  row.appendChild(td);
  return td;
}

function fillTable(section, items, emptyText, fill) {
  const body = document.querySelector('#' + section + ' tbody');
  body.replaceChildren();
  if (items.length === 0) {
    const row = body.insertRow();
    row.className = 'empty';
    const td = cell(row, emptyText);
    td.colSpan = document.querySelectorAll('#' + section + ' thead th').length;
    return;
  }
  for (const item of items) fill(body.insertRow(), item);
}

function seconds(value) {
  if (value === null || value === undefined) return '';
  if (value < 120) return value + ' s';
  if (value < 7200) return (value / 60).toFixed(1) + ' min';
  return (value / 3600).toFixed(1) + ' h';
}

function answerText(status, returnCode) {
  if (status === null) return 'dropped';
  return returnCode === null ? status + ', no readable envelope' : status + ', code ' + returnCode;
}

function chart(id, config) {
  if (!window.Chart) {
    const canvas = document.getElementById(id);  // replaced by the note the first time
    if (canvas) canvas.parentElement.textContent = 'No chart: Chart.js is missing (install Debian\'s libjs-chart.js).';
    return null;
  }
  if (!charts[id]) {
    config.options = Object.assign({animation: false, maintainAspectRatio: false, responsive: true}, config.options);
    charts[id] = new window.Chart(document.getElementById(id), config);
  }
  return charts[id];
}

function renderSummary(summary) {
  for (const dd of document.querySelectorAll('#summary dd')) {
    const value = summary[dd.dataset.field];
    dd.textContent = dd.dataset.field === 'sessionSeconds' ? seconds(value) : String(value);
  }
}

function renderSettings(settings) {
  const show = (field, value) => {
    document.querySelector('#settings pre[data-field="' + field + '"]').textContent =
        typeof value === 'string' ? value : JSON.stringify(value, null, 2);
  };
  show('gameSettings', settings.gameSettings);
  show('settings', settings.settings);
  show('other', {
    qualitySetting: settings.qualitySetting,
    abTest: settings.abTest,
    serverTimeMs: settings.serverTimeMs === null ? 'the clock' : settings.serverTimeMs,
    playerId: settings.playerId === null ? 'one per device' : settings.playerId,
    gameId: settings.gameId === null ? 'any' : settings.gameId,
    secretKey: settings.secretKeyChecked ? 'checked (never shown)' : 'any accepted',
  });
  show('faults', settings.faults.length === 0 ? 'none' :
      settings.faults.map((f) => f.endpoint + ': ' + f.effect +
          (f.remaining === null ? ' (until cleared)' : ' (' + f.remaining + ' more)')).join('\n'));
}

function renderTimeline(timeline) {
  const wide = timeline.bucketSeconds !== null && timeline.bucketSeconds >= 86400;
  const labels = timeline.buckets.map((b) => wide ? b.start.slice(0, 10) : b.start.slice(11, 16));
  const width = timeline.bucketSeconds === null ? '' : ' per ' + seconds(timeline.bucketSeconds);
  document.getElementById('timeline-note').textContent =
      timeline.buckets.length === 0 ? 'Nothing yet.' :
      'Counts' + width + ', times in UTC, from ' + timeline.buckets[0].start + '.';
  const c = chart('timeline-chart', {
    type: 'bar',
    data: {labels: [], datasets: [
      {label: 'Installs (first launch of a device)', data: [], backgroundColor: '#3b7dd8'},
      {label: 'Launches (initialize)', data: [], backgroundColor: '#9bbbe8'},
      {label: 'Sessions (updateSession)', data: [], backgroundColor: '#e0a030'},
    ]},
    options: {scales: {y: {beginAtZero: true, ticks: {precision: 0}}}},
  });
  if (!c) return;
  c.data.labels = labels;
  c.data.datasets[0].data = timeline.buckets.map((b) => b.installs);
  c.data.datasets[1].data = timeline.buckets.map((b) => b.launches);
  c.data.datasets[2].data = timeline.buckets.map((b) => b.sessions);
  c.update();
}

function renderFunnel(funnel) {
  fillTable('funnel', funnel.steps, 'No progress records yet.', (row, step) => {
    row.dataset.step = step.step;
    const head = document.createElement('th');
    head.textContent = step.step;
    row.appendChild(head);
    for (const field of ['starts', 'wins', 'losses', 'otherStatus', 'records']) {
      cell(row, step[field], 'number').dataset.field = field;
    }
    cell(row, step.mergedRecords + ' (' + step.mergedRuns + ')', 'number').dataset.field = 'merged';
    cell(row, step.resentRuns, step.resentRuns > 0 ? 'number bad' : 'number').dataset.field = 'resentRuns';
    cell(row, step.refusedRuns, step.refusedRuns > 0 ? 'number bad' : 'number').dataset.field = 'refusedRuns';
    cell(row, seconds(step.medianSeconds), 'number').dataset.field = 'medianSeconds';
  });
  const c = chart('funnel-chart', {
    type: 'bar',
    data: {labels: [], datasets: [
      {label: 'Wins', data: [], backgroundColor: '#3c9a5f'},
      {label: 'Losses', data: [], backgroundColor: '#c8553d'},
    ]},
    options: {scales: {x: {stacked: true}, y: {stacked: true, beginAtZero: true, ticks: {precision: 0}}}},
  });
  if (!c) return;
  c.data.labels = funnel.steps.map((s) => s.step);
  c.data.datasets[0].data = funnel.steps.map((s) => s.wins);
  c.data.datasets[1].data = funnel.steps.map((s) => s.losses);
  c.update();
}

function renderPerformance(performance) {
  fillTable('performance', performance.reports, 'No performance reports yet.', (row, report) => {
    cell(row, report.time);
    cell(row, report.deviceId === null ? 'unknown' :
        report.deviceId + (report.playerId === null ? '' : ' (' + report.playerId + ')'));
    cell(row, [report.deviceModel, report.deviceOs].filter((t) => t !== null).join(', '));
    cell(row, report.qualitySetting, 'number');
    cell(row, report.initialFps, 'number');
    cell(row, report.finalFps, 'number');
    cell(row, answerText(report.status, report.returnCode));
  });
}

function renderRequests(requests) {
  fillTable('requests', requests.requests, 'No requests yet.', (row, request) => {
    row.dataset.id = request.id;
    cell(row, request.id, 'number');
    cell(row, request.time.replace('T', ' ').replace('Z', ''));
    cell(row, request.method === 'POST' ? request.endpoint : request.method + ' ' + request.endpoint);
    const good = request.status === 200 && request.returnCode === 0;
    cell(row, answerText(request.status, request.returnCode), good ? '' : 'bad');
    cell(row, request.fault, request.fault ? 'bad' : '');
    cell(row, request.sincePreviousMs === null ? 'first' : (request.sincePreviousMs / 1000).toFixed(1) + ' s',
        'number');
    cell(row, request.detail, 'detail');
  });
}

async function refresh() {
  const status = document.getElementById('status');
  try {
    const [summary, settings] = await Promise.all([getJson('summary'), getJson('settings')]);
    renderSummary(summary);
    renderSettings(settings);
    if (summary.lastRequestId !== shownRequestId) {
      const [timeline, funnel, performance, requests] = await Promise.all(
          [getJson('timeline'), getJson('funnel'), getJson('performance'), getJson('requests?limit=50')]);
      renderTimeline(timeline);
      renderFunnel(funnel);
      renderPerformance(performance);
      renderRequests(requests);
      shownRequestId = summary.lastRequestId;
      // Tells a reader (a person or a test) which stored request the tables are up to.
      document.body.dataset.shownRequestId = shownRequestId === null ? 'none' : String(shownRequestId);
    }
    status.className = 'status';
    status.textContent = 'Up to request ' + (summary.lastRequestId === null ? '(none)' : '#' + summary.lastRequestId) +
        (summary.lastRequestTime ? ' of ' + summary.lastRequestTime : '') + '; checked ' +
        new Date().toLocaleTimeString() + ', again every ' + PollMs / 1000 + ' s.';
  } catch (error) {
    status.className = 'status error';
    status.textContent = 'The tracker does not answer (' + error.message + '); trying again every ' +
        PollMs / 1000 + ' s.';
  } finally {
    setTimeout(refresh, PollMs);
  }
}

refresh();

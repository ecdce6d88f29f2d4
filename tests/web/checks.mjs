// SPDX-License-Identifier: GPL-3.0-or-later
// The checks of one browser test: each failed one is kept for the report at
// the test's end, and the passed ones are counted; the errors of the pages
// it watches are kept as problems. And chromium as the browser tests start it.
export function checker() {
  const failures = [];
  const counts = { passed: 0 };
  const problems = [];
  function check(condition, text) {
    if (condition) counts.passed++;
    else failures.push(text);
    return condition;
  }
  // The page's console errors and uncaught exceptions are problems, but
  // for the console's that ignored (a pattern) matches.
  function watchPage(page, ignored = null) {
    page.on('console', (m) => {
      if (m.type() === 'error' && !(ignored && ignored.test(m.text()))) problems.push(m.text());
    });
    page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  }
  // The report of a test that counts: every failure, then the counts; the
  // process's status, 0 when nothing failed.
  function summary(name) {
    for (const f of failures) console.log('FAIL:', f);
    console.log(`${name}: ${counts.passed} passed, ${failures.length} failed`);
    return failures.length === 0 ? 0 : 1;
  }
  // The end of a test that passes or not: a problem of its pages fails it
  // too. On a failure every one is printed, then what onFailure prints,
  // and the process ends with 1; otherwise onPass runs (the test's
  // scratch folder goes) and "NAME: passed" is printed.
  function finish(name, { onFailure = () => {}, onPass = () => {} } = {}) {
    check(problems.length === 0, 'errors in the pages\' consoles: ' + problems.join(' | '));
    if (failures.length > 0) {
      console.log(failures.join('\n'));
      onFailure();
      process.exit(1);
    }
    onPass();
    console.log(`${name}: passed`);
  }
  return { check, failures, counts, problems, watchPage, summary, finish };
}

// Debian's chromium as the room pages' tests start it.
export const launchForRooms = (chromium) => chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args: ['--no-sandbox'] });

// Debian's chromium as the game page's tests start it: headless, without
// the browser's own traffic.
export const launchForGame = (chromium) => chromium.launch({ executablePath: process.env.CHROMIUM || 'chromium',
  headless: true, args: ['--disable-gpu', '--no-first-run', '--disable-background-networking'] });

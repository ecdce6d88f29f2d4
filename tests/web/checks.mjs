// SPDX-License-Identifier: GPL-3.0-or-later
// The checks of one browser test: each failed one is kept for the report at
// the test's end, and the passed ones are counted.
export function checker() {
  const failures = [];
  const counts = { passed: 0 };
  function check(condition, text) {
    if (condition) counts.passed++;
    else failures.push(text);
    return condition;
  }
  return { check, failures, counts };
}

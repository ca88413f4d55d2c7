#!/usr/bin/env node
// Says whether a Node version satisfies the range the front end states in the `engines`
// field of ui/package.json, so the scripts and the tests read that range from one place.
//
//   node scripts/node-engine.cjs [version]   exit 0 when it does, 1 when it does not,
//                                            2 when the range cannot be read
//
// Without a version it checks the Node running it. This runs before the front end's
// packages are installed, and on whatever old Node a machine has, so it is plain
// CommonJS with no dependencies. It understands the range forms package.json files
// use for engines: alternatives joined by "||", each a list of comparators ("<", "<=",
// ">", ">=", "=" or none), carets, tildes and partial versions ("22", "22.x", "*"). Any
// other form is refused rather than guessed at.
'use strict';

const fs = require('fs');
const path = require('path');

const packageFile = path.join(__dirname, '..', 'ui', 'package.json');

// "v20.19.1" and "20.19.1-nightly" both read as [20, 19, 1]: a build's own suffix
// says nothing about which release line it belongs to.
function parseVersion(text) {
  const match = /^v?(\d+)\.(\d+)\.(\d+)/.exec(text.trim());
  if (!match) throw new Error('not a version: "' + text + '"');
  return [Number(match[1]), Number(match[2]), Number(match[3])];
}

function compare(a, b) {
  for (let i = 0; i < 3; i++) {
    if (a[i] !== b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// A partial version: its given numbers, up to the first wildcard or the end.
function parsePartial(text, range) {
  if (text === '' || text === '*' || /^[xX]$/.test(text)) return [];
  const parts = text.replace(/^v/, '').split('.');
  const numbers = [];
  for (const part of parts) {
    if (/^[xX*]$/.test(part)) break;
    if (!/^\d+$/.test(part) || parts.length > 3) {
      throw new Error('cannot read the version "' + text + '" in the range "' + range + '"');
    }
    numbers.push(Number(part));
  }
  return numbers;
}

// The first version above every version the partial covers ("20.19" → 20.20.0).
function after(numbers) {
  const next = numbers.concat([0, 0, 0]).slice(0, 3);
  next[numbers.length - 1] += 1;
  for (let i = numbers.length; i < 3; i++) next[i] = 0;
  return next;
}

function lowest(numbers) {
  return numbers.concat([0, 0, 0]).slice(0, 3);
}

// One comparator as a half-open interval [low, high); null stands for no bound.
function interval(token, range) {
  const match = /^(\^|~|<=|>=|<|>|=)?(.*)$/.exec(token);
  const operator = match[1] || '=';
  const numbers = parsePartial(match[2], range);
  if (numbers.length === 0) {
    // "*", ">=*" and the like allow everything; "<*" and ">*" allow nothing.
    return operator === '<' || operator === '>' ? { low: [0, 0, 0], high: [0, 0, 0] } : { low: null, high: null };
  }
  switch (operator) {
    case '=':
      return { low: lowest(numbers), high: after(numbers) };
    case '>=':
      return { low: lowest(numbers), high: null };
    case '>':
      return { low: after(numbers), high: null };
    case '<':
      return { low: null, high: lowest(numbers) };
    case '<=':
      return { low: null, high: after(numbers) };
    case '~':
      return { low: lowest(numbers), high: after(numbers.slice(0, Math.min(numbers.length, 2))) };
    case '^': {
      // The caret keeps the leftmost nonzero number given; with none, the last one given.
      let keep = numbers.findIndex((n) => n !== 0);
      if (keep === -1) keep = numbers.length - 1;
      return { low: lowest(numbers), high: after(numbers.slice(0, keep + 1)) };
    }
  }
  throw new Error('cannot read the range "' + range + '"');
}

function within(version, bounds) {
  return (bounds.low === null || compare(version, bounds.low) >= 0) &&
    (bounds.high === null || compare(version, bounds.high) < 0);
}

function satisfies(versionText, range) {
  const version = parseVersion(versionText);
  return range.split('||').some((alternative) => {
    // Operators may be written apart from their versions (">= 22.12.0").
    const tokens = alternative.trim().replace(/(\^|~|<=|>=|<|>|=)\s+/g, '$1').split(/\s+/);
    if (tokens.some((token) => token === '-')) {
      throw new Error('hyphen ranges are not understood: "' + range + '"');
    }
    return tokens.every((token) => within(version, interval(token, range)));
  });
}

function requiredRange() {
  const engines = JSON.parse(fs.readFileSync(packageFile, 'utf8')).engines;
  if (!engines || typeof engines.node !== 'string') {
    throw new Error(packageFile + ' states no engines.node range');
  }
  return engines.node;
}

module.exports = { satisfies, requiredRange };

if (require.main === module) {
  const version = process.argv[2] || process.versions.node;
  let range;
  let fits;
  try {
    range = requiredRange();
    fits = satisfies(version, range);
  } catch (error) {
    process.stderr.write('node-engine: ' + error.message + '\n');
    process.exit(2);
  }
  if (!fits) {
    process.stderr.write('node-engine: Node ' + version + ' does not satisfy the front end\'s range "' + range + '"\n');
    process.exit(1);
  }
}

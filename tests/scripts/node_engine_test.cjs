// The range check the scripts use to choose a Node, and the Node the build runs.
// Run with the Node the build uses: node --test tests/scripts/node_engine_test.cjs
'use strict';

const assert = require('assert');
const test = require('node:test');
const { satisfies, requiredRange } = require('../../scripts/node-engine.cjs');

test('the Node the build runs satisfies the front end\'s range', () => {
  const range = requiredRange();
  assert.ok(satisfies(process.versions.node, range), `Node ${process.versions.node} is outside "${range}"`);
});

test('the pinned Node the scripts install satisfies the front end\'s range', () => {
  const script = require('fs').readFileSync(require('path').join(__dirname, '../../scripts/node-env.sh'), 'utf8');
  const pinned = /^node_pinned_version=(\S+)$/m.exec(script);
  assert.ok(pinned, 'scripts/node-env.sh names no pinned Node');
  assert.ok(satisfies(pinned[1], requiredRange()), `the pinned Node ${pinned[1]} is outside "${requiredRange()}"`);
});

test('reads the range forms engines are written in', () => {
  const cases = [
    // The front end's own range, at its edges.
    ['^20.19.0 || >=22.12.0', '20.19.0', true],
    ['^20.19.0 || >=22.12.0', '20.18.9', false],
    ['^20.19.0 || >=22.12.0', 'v20.20.2', true],
    ['^20.19.0 || >=22.12.0', '21.7.3', false],
    ['^20.19.0 || >=22.12.0', '22.11.0', false],
    ['^20.19.0 || >=22.12.0', '22.12.0', true],
    ['^20.19.0 || >=22.12.0', '24.24.0', true],
    ['^20.19.0 || >=22.12.0', '18.20.4', false],
    // Carets keep the leftmost nonzero number.
    ['^0.2.3', '0.2.9', true],
    ['^0.2.3', '0.3.0', false],
    ['^0.0.3', '0.0.4', false],
    ['^1.x', '1.99.0', true],
    ['^1.x', '2.0.0', false],
    // Tildes keep the minor version when one is given.
    ['~1.2.3', '1.2.2', false],
    ['~1.2.3', '1.2.9', true],
    ['~1.2.3', '1.3.0', false],
    ['~1', '1.9.0', true],
    // Partial versions and operators written apart from them.
    ['>1.2', '1.2.9', false],
    ['>1.2', '1.3.0', true],
    ['<=1.2', '1.2.9', true],
    ['<=1.2', '1.3.0', false],
    ['>= 20 < 21', '20.5.0', true],
    ['>= 20 < 21', '21.0.0', false],
    ['22.x', '22.0.1', true],
    ['22.x', '23.0.0', false],
    ['*', '0.1.0', true],
    // A build's suffix does not move it off its release line.
    ['>=22.12.0', '22.12.0-nightly20250101', true],
  ];
  for (const [range, version, expected] of cases) {
    assert.strictEqual(satisfies(version, range), expected, `${version} in "${range}"`);
  }
});

test('refuses range forms it does not understand rather than guessing', () => {
  for (const range of ['20.0.0 - 22.0.0', '>=22.12.0-rc.1', '~>20', 'latest']) {
    assert.throws(() => satisfies('22.12.0', range), undefined, range);
  }
});

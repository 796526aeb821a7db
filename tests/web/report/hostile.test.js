'use strict';
// Small reports crafted to freeze the page: each is sanitised in a child
// process with a time limit (where the old patterns and searches took minutes)
// and must come out as the allow-list says.
const test = require('node:test');
const assert = require('node:assert/strict');
const { runBounded } = require('../core/bounded');

const SANITIZE = `
  const { loadPage } = require(TESTS_WEB + '/lib/page');
  const { Orvel } = loadPage(['js/orvel-config.js', 'js/report-lib.js']);
  const html = eval(arg.make);
  const out = Orvel.sanitize(html);
  const tree = Orvel.sanitize.tree(html);
  let depth = 0;
  for (let node = tree; node.children && node.children.length; node = node.children[0]) depth++;
  return { head: out.slice(0, 80), length: out.length, depth };`;

const SPACES = "' '.repeat(80000)";
// [name, expression making the input, what the output begins with, the depth
// of its tree's first branch, text included]
const CASES = [
  ['a font family followed by spaces and "!"', `'<p style="font-family:a' + ${SPACES} + '!">x</p>'`, '<p>x</p>', 2],
  ['a face followed by spaces and "!"', `'<font face="a' + ${SPACES} + '!">x</font>'`, '<font>x</font>', 2],
  ['a colour function of spaces', `'<p style="color:rgb(' + ${SPACES} + '">x</p>'`, '<p>x</p>', 2],
  ['spaces before a missing "!important"', `'<p style="margin:1px' + ${SPACES} + 'x">x</p>'`, '<p>x</p>', 2],
  ['400 KB of empty comments', `'<!---->'.repeat(60000) + '<p>after</p>'`, '<p>after</p>', 2],
  ['80,000 nested divisions', `'<div>'.repeat(80000) + 'deep'`, '<div><div><div>', 513],
  ['one tag with 50,000 attributes', `'<p ' + Array.from({ length: 50000 }, (_, i) => 'a' + i + '=1').join(' ') + '>x</p>'`, '<p>x</p>', 2],
];

test('hostile report bodies are sanitised in bounded time', async (t) => {
  for (const [name, make, head, depth] of CASES) {
    await t.test(name, () => {
      const r = runBounded(SANITIZE, { make }, { timeoutMs: 20000 });
      assert.equal(r.error, null);
      assert.ok(r.value.head.startsWith(head), r.value.head);
      assert.equal(r.value.depth, depth);
    });
  }
});

test('what survives the bounds is kept as before', () => {
  const { loadPage } = require('../lib/page');
  const { Orvel } = loadPage(['js/orvel-config.js', 'js/report-lib.js']);
  const cases = [
    ['<p style="font-family:\'Times New Roman\', Arial , sans-serif">x</p>', '<p style="font-family:\'Times New Roman\', Arial , sans-serif">x</p>'],
    ['<p style="font-family:Times  New Roman">x</p>', '<p style="font-family:Times  New Roman">x</p>'],
    ['<p style="color:red ! important">x</p>', '<p style="color:red">x</p>'],
    ['<p style="color:rgb( 1, 2, 3 )!important;margin:0">x</p>', '<p style="color:rgb( 1, 2, 3 );margin:0">x</p>'],
    ['<font face="Arial, Helvetica">x</font>', '<font face="Arial, Helvetica">x</font>'],
    ['<font face="a(b)">x</font>', '<font>x</font>'],
    ['<div>'.repeat(600) + 'x', '<div>'.repeat(512) + '<div></div>'.repeat(88) + 'x' + '</div>'.repeat(512)],
  ];
  for (const [input, want] of cases) {
    assert.equal(Orvel.sanitize(input), want, input.slice(0, 60));
    assert.equal(Orvel.html.serialize(Orvel.sanitize.tree(input)), want, 'tree: ' + input.slice(0, 60));
  }
});

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');
const { Document } = require('./fake-dom');

const { Orvel } = loadPage(['js/orvel-config.js', 'js/report-lib.js']);
const clean = Orvel.sanitize;

const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

// [name, input, exact output]
const INJECTIONS = [
  ['event attribute on a picture', '<img src=x onerror=alert(1)>', ''],
  ['event attribute on a kept picture', `<img src="${PNG}" onload="alert(1)" alt="">`, `<img src="${PNG}" alt="">`],
  ['event attribute on a paragraph', '<p onclick="alert(1)" onmouseover=alert(1)>Liver</p>', '<p>Liver</p>'],
  ['upper-case event attribute', '<P ONCLICK="alert(1)">x</P>', '<p>x</p>'],
  ['attribute with a slash before it', '<p/onclick=alert(1)>x</p>', '<p>x</p>'],
  ['script element', '<p>a</p><script>alert(1)</script><p>b</p>', '<p>a</p><p>b</p>'],
  ['script with markup inside', '<script>document.write("<img src=x onerror=alert(1)>")</script>ok', 'ok'],
  ['unterminated script', '<p>a</p><script>alert(1)', '<p>a</p>'],
  ['javascript: link', '<a href="javascript:alert(1)">click</a>', 'click'],
  ['javascript: with entities', '<a href="jav&#x61;script:alert(1)">x</a>', 'x'],
  ['javascript: picture source', '<img src="javascript:alert(1)">', ''],
  ['data:text/html picture source', '<img src="data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==">', ''],
  ['data:image/svg+xml picture source', '<img src="data:image/svg+xml;base64,PHN2Zz48L3N2Zz4=">', ''],
  ['picture source with script after the data', `<img src="${PNG}&quot; onerror=&quot;alert(1)">`, ''],
  ['iframe with srcdoc', '<iframe srcdoc="<script>alert(1)</script>"></iframe>x', 'x'],
  ['object and embed', '<object data="evil.swf"><embed src="evil.swf"></object>y', 'y'],
  ['svg with script', '<svg><script>alert(1)</script></svg>z', 'z'],
  ['svg with onload', '<svg onload=alert(1)><circle r="5"></circle></svg>z', 'z'],
  ['svg style hiding a picture', '<svg><style></svg><img src=x onerror=alert(1)></style></svg>z', 'z'],
  ['math with a link', '<math><mtext><a href="javascript:alert(1)">m</a></mtext></math>z', 'z'],
  ['style element', '<style>body{background:url(//evil)}</style><p>a</p>', '<p>a</p>'],
  ['style url()', '<p style="background-image:url(//evil/x.png);color:red">a</p>', '<p style="color:red">a</p>'],
  ['style url() in a kept property', '<span style="color:url(x)">a</span>', '<span>a</span>'],
  ['style url() written with an escape', '<span style="color:\\75rl(x)">a</span>', '<span>a</span>'],
  ['style url() written with an entity', '<span style="color:&#117;rl(x)">a</span>', '<span>a</span>'],
  ['style expression()', '<p style="width:expression(alert(1))">a</p>', '<p>a</p>'],
  ['style comment breaking a value', '<p style="color:red/**/;x:y">a</p>', '<p>a</p>'],
  ['style import of a sheet', '<p style="@import \'//evil\';color:red">a</p>', '<p style="color:red">a</p>'],
  ['style position overlay', '<div style="position:fixed;top:0;left:0;width:100%">x</div>', '<div style="width:100%">x</div>'],
  ['style font-family breaking out with a quote', '<span style="font-family:\'a;background:url(x)\'">a</span>', '<span>a</span>'],
  ['nested script tag name', '<scr<script>ipt>alert(1)</scr</script>ipt>', 'ipt&gt;alert(1)ipt&gt;'],
  ['comment hiding a tag', '<!--<img src=x onerror=alert(1)>-->ok', 'ok'],
  ['bogus comment', '<!x><?php echo 1 ?>ok', 'ok'],
  ['tag broken by the end of input', '<p>a</p><img src=x onerror="alert(1)', '<p>a</p>'],
  ['attribute value breaking out of its quotes', '<p title="a"onclick="alert(1)">x</p>', '<p title="a">x</p>'],
  ['markup in a title attribute', '<p title="<img src=x onerror=alert(1)>">x</p>', '<p title="&lt;img src=x onerror=alert(1)&gt;">x</p>'],
  ['markup in text', '&lt;script&gt;alert(1)&lt;/script&gt;', '&lt;script&gt;alert(1)&lt;/script&gt;'],
  ['a lone angle bracket', 'a < b > c & d', 'a &lt; b &gt; c &amp; d'],
  ['form controls', '<form action="//evil"><input name=q value=x><button formaction=//evil>go</button></form>', 'go'],
  ['select keeps nothing', '<select><option>a</option></select>b', 'b'],
  ['meta refresh and base', '<meta http-equiv="refresh" content="0;url=//evil"><base href="//evil">x', 'x'],
  ['link to a style sheet', '<link rel="stylesheet" href="//evil/x.css">x', 'x'],
  ['template content', '<template><img src=x onerror=alert(1)></template>x', 'x'],
  ['noscript content', '<noscript><p title="</noscript><img src=x onerror=alert(1)>"></noscript>x', '"&gt;x'],
  ['textarea content', '<textarea><img src=x onerror=alert(1)></textarea>x', 'x'],
  ['class and id that could hook page styles or scripts', '<div class="sheet-bg keep" id="orvelToast">x</div>', '<div class="keep">x</div>'],
  ['contenteditable other than false', '<div contenteditable="true">x</div>', '<div>x</div>'],
  ['data attributes other than the report ones', '<table data-pt="1" data-x="y"><tbody><tr><td>a</td></tr></tbody></table>',
    '<table data-pt="1"><tbody><tr><td>a</td></tr></tbody></table>'],
  ['deeply unclosed formatting', '<b><i><u>x', '<b><i><u>x</u></i></b>'],
  ['stray end tags', '</p></div></table>x</b>', 'x'],
  ['block inside a paragraph', '<p>a<div>b</div>c</p>', '<p>a</p><div>b</div>c'],
];

test('known script-injection forms leave no script, event, address or style hook', () => {
  for (const [name, input, want] of INJECTIONS) {
    assert.equal(clean(input), want, name);
  }
});

// Bodies as the rest of the system writes them: they pass unchanged.
const KEPT = [
  ['built-in template', '<p style="text-align:center"><b><u>MRI OF THE RIGHT KNEE</u></b></p><p><br></p>' +
    '<p><b>FINDINGS:</b></p><ul><li>The ACL is torn.</li><li>Menisci &amp; collaterals are intact.</li></ul>' +
    '<table><tbody><tr><td colspan="2">Impression</td></tr></tbody></table>'],
  ['patient table', Orvel.build.tableHtml({ name: 'Ann Lee', pid: '12', age: '45Y', sex: 'F' }) + '<p><br></p>'],
  ['picture block with caption', `<div class="keep" contenteditable="false" style="text-align:center" title="Picture. Tap it and press Delete to remove."><img src="${PNG}" alt="" style="width:220pt"><div>Axial T2</div></div>`],
  ['signature', `<p><br></p><div class="keep" contenteditable="false" style="text-align:right"><img src="${PNG}" style="width:120pt" alt=""></div><p style="text-align:right"><b>Dr A</b></p>`],
  ['page break', '<p>a</p><hr class="pb" contenteditable="false"><p><br></p>'],
  ['editor formatting', '<p style="text-align: justify; line-height: 1.725; margin-left: 36pt;"><span style="font-size: 14pt; font-family: &quot;Times New Roman&quot;;">Big</span> <font color="#ff0000">red</font> <strike>x</strike> H<sub>2</sub>O m<sup>2</sup></p>'],
  ['word import', '<p style="text-align:center;margin-top:6pt;margin-bottom:0pt;line-height:1.150"><span style="font-family:\'Calibri\';font-size:11pt;color:#1F3864;background-color:#ffff00;text-transform:uppercase"><b><i>Head</i></b></span></p>' +
    '<ol><li style="text-align:right">one<ul><li>two</li></ul></li></ol><table><colgroup><col style="width:30.5%"><col style="width:69.5%"></colgroup><tr><td style="background-color:#D9E2F3"><p>x</p></td><td><p><br></p></td></tr></table>'],
  ['add-on table', '<p><b>Calcium score</b></p><table style="border-collapse:collapse"><tbody><tr><td style="border:1px solid #999;padding:2px 6px"><b>Vessel</b></td><td style="border:1px solid #999;padding:2px 6px">LAD</td></tr></tbody></table>'],
  ['jpeg and gif pictures', '<img src="data:image/jpeg;base64,/9j/4AAQ" alt=""><img src="data:image/gif;base64,R0lGODlh" alt="">'],
];

test('report markup of every kind passes unchanged', () => {
  for (const [name, html] of KEPT) assert.equal(clean(html), html, name);
});

test('sanitising is idempotent', () => {
  for (const [, input] of INJECTIONS.concat(KEPT)) {
    const once = clean(input);
    assert.equal(clean(once), once, input);
  }
});

// [input, output] pairs of generated markup (kept and dropped elements,
// stray and unclosed tags, bare and odd attributes, references, comments),
// with the outputs the sanitiser wrote when it still built a tree before
// writing it out. The streaming writer must match them byte for byte.
const CORPUS = require('./fixtures/sanitize-corpus.json');

test('the sanitiser writes byte for byte what the tree writer wrote over a varied corpus', () => {
  for (const [input, want] of CORPUS) {
    assert.equal(clean(input), want, input);
    assert.equal(Orvel.html.serialize(Orvel.sanitize.tree(input)), want, input);
  }
});

test('a style rebuilt after dropping declarations keeps the rest in order', () => {
  const cases = [
    ['color: red; position: absolute; font-weight: bold !important', 'color:red;font-weight:bold'],
    ['TEXT-ALIGN: Center', 'TEXT-ALIGN: Center'],
    ['behavior:url(x.htc)', null],
    ['color:rgb(255, 0, 0); background-color: rgba(0,0,0,0.5)', 'color:rgb(255, 0, 0); background-color: rgba(0,0,0,0.5)'],
    ['color:rgb(1,2,3) url(x)', null],
    ['font-family: Arial, "Times New Roman", serif', 'font-family: Arial, "Times New Roman", serif'],
  ];
  for (const [input, want] of cases) assert.equal(Orvel.sanitize.style(input), want, input);
});

test('large pictures pass in linear time', () => {
  const big = 'data:image/png;base64,' + 'A'.repeat(3_000_000);
  const html = `<p>x</p><div class="keep" contenteditable="false" style="text-align:left"><img src="${big}" alt=""></div>`;
  const started = process.hrtime.bigint();
  assert.equal(clean(html), html);
  assert.ok(Number(process.hrtime.bigint() - started) / 1e6 < 2000, 'a 3 MB picture should not take seconds');
});

test('sanitised nodes are built with createElement and decoded text, never markup', () => {
  const doc = new Document();
  const frag = Orvel.sanitize.nodes('<p class="x" onclick="y">Tom &amp; Jerry &lt;b&gt; &copy; &unknown;</p><script>z</script>', doc);
  assert.equal(frag.childNodes.length, 1);
  const p = frag.childNodes[0];
  assert.equal(p.tagName, 'P');
  assert.deepEqual([...p.attributes.keys()], []);
  assert.equal(p.textContent, 'Tom & Jerry <b> \u00a9 &unknown;');
  assert.equal(p.children.length, 0);
});

test('non-text input sanitises to empty text', () => {
  for (const value of [null, undefined, '']) assert.equal(clean(value), '');
  assert.equal(clean(42), '42');
});

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page');

const { Orvel } = loadPage(['js/orvel-config.js', 'js/report-lib.js']);
const { parse, attr, decodeBytes, MALFORMED } = Orvel.xml;

const W = 'xmlns:w="urn:w"';

// [input, exact message]. Several repeat an attribute text or an end tag that
// the reader has already seen, in a place where it is no longer well-formed:
// a tag read once must not be trusted again without its checks.
const MALFORMED_CASES = [
  [`<w:d ${W}><w:p><w:r></w:p></w:d>`, "line 1, column 32: end tag </w:p> does not match <w:r>"],
  [`<w:d ${W}><w:p><w:t>abc`, "line 1, column 35: the document ends inside <w:t>"],
  [`<w:d ${W}><w:t>a &nbsp; b</w:t></w:d>`, "line 1, column 29: malformed or undefined entity reference"],
  [`<!DOCTYPE x [<!ENTITY a "b">]><x/>`, "line 1, column 1: document type declarations are not allowed"],
  [`<w:d ${W}><x:num/></w:d>`, "line 1, column 23: undeclared namespace prefix \"x\""],
  [`<w:d ${W}><w:p w:val="1" w:val="2"/></w:d>`, "line 1, column 37: duplicate attribute w:val"],
  [`<w:d ${W} xmlns:v="urn:w"><w:p w:val="1" v:val="2"/></w:d>`, "line 1, column 39: duplicate attribute v:val"],
  [`<w:d ${W}><w:p v:val="1"/></w:d>`, "line 1, column 23: undeclared namespace prefix \"v\" in the attribute v:val"],
  [`<w:d ${W}><w:x xmlns:v="urn:v"><w:p v:val="1"/></w:x><w:p v:val="1"/></w:d>`, "line 1, column 66: undeclared namespace prefix \"v\" in the attribute v:val"],
  [`<w:d ${W} xmlns:v="urn:v"><w:p w:a="1" v:a="2"/><w:x xmlns:v="urn:w"><w:p w:a="1" v:a="2"/></w:x></w:d>`, "line 1, column 82: duplicate attribute v:a"],
  [`<w:d ${W}><w:p></w:pp></w:d>`, "line 1, column 27: end tag </w:pp> does not match <w:p>"],
  [`<w:d ${W}><w:pp></w:p></w:d>`, "line 1, column 28: end tag </w:p> does not match <w:pp>"],
  [`<w:d ${W}><w:p></w:p`, "line 1, column 32: malformed end tag"],
  [`<w:d ${W}><w:p></w:pé></w:d>`, "line 1, column 27: end tag </w:pé> does not match <w:p>"],
  [`<w:d ${W}><w:p></w:p x></w:d>`, "line 1, column 33: malformed end tag"],
  [`<w:d ${W}></w:d></w:d>`, "line 1, column 28: end tag without a start tag"],
  [`</w:d>`, "line 1, column 1: end tag without a start tag"],
  [`<w:d ${W}><w:p a="1"b="2"/></w:d>`, "line 1, column 32: expected white space before an attribute"],
  [`<w:d ${W}><w:p a="1" a="1"/><w:p a="1" a="1"/></w:d>`, "line 1, column 33: duplicate attribute a"],
  [`<w:d ${W}><w:p a="x>y"/><w:p a="x>y" b="<"/></w:d>`, "line 1, column 52: \"<\" inside an attribute value"],
  [`<w:d ${W}><w:p a=1/></w:d>`, "line 1, column 29: attribute values must be quoted"],
  [`<w:d ${W}><w:p a="1" / ></w:d>`, "line 1, column 33: expected \"/>\""],
  [`<w:d ${W}><w:p xmlns:v="urn:v" v:a="1"/><w:p v:a="1"/></w:d>`, "line 1, column 53: undeclared namespace prefix \"v\" in the attribute v:a"],
  [`<w:d ${W}><w:p a="&bad;"/></w:d>`, "line 1, column 30: malformed or undefined entity reference"],
  [`<w:d ${W}><w:p a="&#1;"/></w:d>`, "line 1, column 30: character reference to an illegal character"],
  [`<w:d ${W}>]]></w:d>`, "line 1, column 22: \"]]>\" in text"],
  [`<w:d ${W}><w:t>x</w:t><![CDATA[a</w:d>`, "line 1, column 34: unterminated CDATA section"],
  [`<w:d ${W}/><w:e ${W}/>`, "line 1, column 23: a second root element"],
  [`<w:d ${W}/>text`, "line 1, column 23: text after the root element"],
  [`<w:d ${W}><!-- a -- b --></w:d>`, "line 1, column 29: \"--\" inside a comment"],
  [`<w:d ${W}><?xml version="1.0"?></w:d>`, "line 1, column 22: misplaced or malformed processing instruction"],
  [`<?xml version="2.0"?><w:d ${W}/>`, "line 1, column 1: malformed XML declaration"],
  [`<w:d ${W}><w:p xmlns:xml="urn:x"/></w:d>`, "line 1, column 27: reserved namespace misused in xmlns:xml"],
  [`<w:d ${W}><w:p xmlns:v=""/></w:d>`, "line 1, column 27: a namespace prefix cannot be undeclared"],
  [`<w:d ${W}>\u0001</w:d>`, "line 1, column 22: illegal character U+0001"],
  [`<w:d ${W}><w:p:q/></w:d>`, "line 1, column 23: malformed qualified name \"w:p:q\""],
  [``, "line 1, column 1: no root element"],
];

test('every malformed part fails with its own sentence, line and column', () => {
  for (const [input, message] of MALFORMED_CASES) {
    assert.throws(() => parse(input), (e) => {
      assert.equal(e.message, message, input);
      assert.equal(e.code, MALFORMED);
      return true;
    }, input);
  }
});

test('malformed bytes fail like malformed text', () => {
  assert.throws(() => decodeBytes(new Uint8Array([0x3C, 0x61, 0xC3, 0x28, 0x2F, 0x3E])),
    { message: 'the bytes are not valid UTF-8', code: MALFORMED });
});

test('elements written alike read their attributes in their own namespace scope', () => {
  const root = parse(`<w:d ${W} xmlns:v="urn:v"><w:p v:a="1" b="x&amp;y"/><w:x xmlns:v="urn:other"><w:p v:a="1" b="x&amp;y"/></w:x>` +
    `<w:p v:a="1" b="x&amp;y"></w:p><w:p\n v:a="1"\r\n b='x&amp;y'/></w:d>`);
  const [first, inner, third, fourth] = [root.kids[0], root.kids[1].kids[0], root.kids[2], root.kids[3]];
  assert.equal(attr(first, 'urn:v', 'a'), '1');
  assert.equal(attr(inner, 'urn:v', 'a'), undefined);
  assert.equal(attr(inner, 'urn:other', 'a'), '1');
  for (const el of [first, inner, third, fourth]) {
    assert.equal(attr(el, '', 'b'), 'x&y');
    assert.equal(el.local, 'p');
    assert.equal(el.ns, 'urn:w');
    assert.deepEqual(el.kids, []);
  }
  assert.throws(() => first.attrs.push('c', '2'), TypeError, 'a shared attribute list cannot be changed');
});

test('text and nesting read back in order, with adjacent text joined', () => {
  const root = parse(`<?xml version="1.0" encoding="UTF-8"?>\n<w:d ${W}><w:t>a &lt; b<![CDATA[ <c> ]]>&#x41;</w:t><w:r><w:t/></w:r>tail</w:d>`);
  assert.deepEqual(root.kids[0].kids, ['a < b <c> A']);
  assert.equal(root.kids[1].kids[0].local, 't');
  assert.equal(root.kids[2], 'tail');
});

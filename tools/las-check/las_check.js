#!/usr/bin/env node
// Reads a LAS file with an independent reader (las-js) and prints what it found as one JSON
// object on standard output: version, wrap, the curve mnemonics in column order, each curve's
// unit and description, the ~Well and ~Parameter items, the ~Other text and every data row.
// Exit status 1, with the reader's complaint on standard error, when it cannot read the file.
'use strict';

const { Las } = require('las-js');

async function main(path) {
  const las = new Las(path);
  const curves = await las.curveParams();
  const result = {
    version: await las.version(),
    wrap: await las.wrap(),
    header: await las.header(),
    curves: Object.fromEntries(
      Object.entries(curves).map(([mnemonic, item]) => [mnemonic, { unit: item.unit, description: item.description }])),
    well: await las.wellParams(),
    parameters: await las.logParams(),
    other: await las.other(),
    rows: await las.data(),
  };
  process.stdout.write(JSON.stringify(result) + '\n');
}

if (process.argv.length !== 3) {
  process.stderr.write('usage: las_check.js FILE.las\n');
  process.exit(2);
}
main(process.argv[2]).catch((error) => {
  process.stderr.write(`las_check: ${process.argv[2]}: ${error && error.message ? error.message : error}\n`);
  process.exit(1);
});

// What the anonymiser does with each element, by tag (group << 16 | element). The lists
// follow the confidentiality profile for de-identification: whatever names, identifies,
// locates or dates the patient, the people around the patient or the institution goes.
//
// What stays on purpose: study and series descriptions (the reader needs them to hang
// and compare the images; the caller may replace the study description), body part,
// equipment make and model, acquisition parameters, and pixel data byte for byte. Text
// burned into the pixels is not looked for: no pixel is ever decoded.
(function (ex) {
  'use strict';

  const tagSet = (list) => new Set(list.trim().split(/\s+/).map((t) => parseInt(t.replace(',', ''), 16)));

  // Removed altogether: institution, people, addresses, telephone numbers, military,
  // ethnic, occupational and religious details, comments and free text, device serial
  // numbers and identifiers, protocol name, request and procedure step identifiers and
  // descriptions, the content tree, digital signatures and the original-attributes
  // record (which holds the values before an earlier change, names included).
  const DROP = tagSet(`
    0008,0080 0008,0081 0008,0082 0008,0092 0008,0094 0008,0096 0008,009C 0008,009D
    0008,0201 0008,1010 0008,1040 0008,1041 0008,1048 0008,1049 0008,1050 0008,1052
    0008,1060 0008,1062 0008,1072 0008,1080 0008,1084 0008,2111 0008,4000
    0010,0021 0010,0022 0010,0024 0010,0032 0010,0033 0010,0034 0010,0035 0010,0050
    0010,0101 0010,0102 0010,1000 0010,1001 0010,1002 0010,1005 0010,1040 0010,1050
    0010,1060 0010,1080 0010,1081 0010,1090 0010,1100 0010,2000 0010,2110 0010,2150
    0010,2152 0010,2154 0010,2155 0010,2160 0010,2180 0010,21A0 0010,21B0 0010,21C0
    0010,21F0 0010,2203 0010,2297 0010,2299 0010,4000
    0018,1000 0018,1004 0018,1005 0018,1007 0018,1008 0018,100A 0018,1030 0018,4000
    0018,700A 0018,A003
    0020,3401 0020,3404 0020,3406 0020,4000 0020,9158 0028,4000
    0032,1020 0032,1021 0032,1030 0032,1031 0032,1032 0032,1033 0032,1060 0032,4000
    0038,0004 0038,0010 0038,0011 0038,0014 0038,0040 0038,0050 0038,0060 0038,0061
    0038,0062 0038,0064 0038,0300 0038,0400 0038,0500 0038,4000
    0040,0001 0040,0006 0040,0007 0040,0009 0040,000B 0040,0010 0040,0011 0040,0012
    0040,0241 0040,0242 0040,0243 0040,0244 0040,0245 0040,0250 0040,0251 0040,0253
    0040,0254 0040,0275 0040,0280 0040,0310 0040,0555 0040,0556 0040,1001 0040,1002
    0040,1004 0040,1005 0040,1010 0040,1011 0040,1101 0040,1102 0040,1103 0040,1104
    0040,1400 0040,2001 0040,2008 0040,2009 0040,2010 0040,2011 0040,2400 0040,3001
    0040,4034 0040,4036 0040,4037 0040,A027 0040,A073 0040,A075 0040,A078 0040,A07A
    0040,A07C 0040,A088 0040,A123 0040,A730
    0070,0084 0070,0086 0088,0200 0088,0904 0088,0906 0088,0910 0088,0912
    0400,0402 0400,0403 0400,0404 0400,0550 0400,0561 4000,0010 4000,4000
    4008,0042 4008,0102 4008,010A 4008,010B 4008,010C 4008,0111 4008,0114 4008,0115
    4008,0118 4008,0119 4008,011A 4008,0202 4008,0300 4008,4000 FFFA,FFFA
  `);

  // Kept with an empty value because the image's modules require them present (the
  // operators' name is one of them in radiotherapy series).
  const EMPTY = tagSet(`
    0008,0050 0008,0090 0008,1070 0010,0030 0020,0010 0040,2016 0040,2017
  `);

  // Dates and times, emptied unless the caller keeps dates: study, series, acquisition,
  // content and instance creation; overlays and curves; secondary capture; radiopharmaceutical
  // start and stop; frame and acquisition date-times; admission, discharge and last
  // menstruation; scheduling, verification, reading and arrival of the study; observation
  // and report dates; calibration; presentation and structure-set creation.
  const DATES = tagSet(`
    0008,0012 0008,0013 0008,0015 0008,0020 0008,0021 0008,0022 0008,0023 0008,0024
    0008,0025 0008,002A 0008,0030 0008,0031 0008,0032 0008,0033 0008,0034 0008,0035
    0010,21D0
    0018,1012 0018,1014 0018,1072 0018,1073 0018,1078 0018,1079 0018,1200 0018,1201
    0018,1202 0018,700C 0018,700E 0018,9074 0018,9151 0018,9517 0018,9518 0018,9623
    0018,9701 0018,9804 0018,9919
    0032,0032 0032,0033 0032,0034 0032,0035 0032,1000 0032,1001 0032,1010 0032,1011
    0032,1040 0032,1041 0032,1050 0032,1051
    0038,001A 0038,001B 0038,001C 0038,001D 0038,0020 0038,0021 0038,0030 0038,0031
    0040,0002 0040,0003 0040,0004 0040,0005 0040,2004 0040,2005 0040,4011 0040,4050
    0040,4051 0040,A030 0040,A032 0040,A120 0040,A121 0040,A122 0040,A13A
    0044,000B 0070,0082 0070,0083 0400,0105
    3006,0008 3006,0009 300A,0006 300A,0007
  `);

  // Emptied unless the caller keeps them.
  const AGE_SEX = tagSet('0010,1010 0010,0040 0010,1020 0010,1030');

  // Replaced by new UIDs, the same new UID for the same old one within one export, so
  // that study, series, frame of reference and references between images hold together.
  const UIDS = tagSet(`
    0002,0003 0004,1511 0008,0014 0008,0017 0008,0018 0008,0019 0008,0058 0008,010D
    0008,1155 0008,3010 0008,9123 0018,1002 0020,000D 0020,000E 0020,0052 0020,0200
    0020,9161 0020,9164 0028,1199 0028,1214 0040,4023 0040,A124 0040,A171 0040,A172
    0040,DB0C 0040,DB0D 0062,0021 0070,031A 0070,1101 0070,1102 0088,0140 0400,0100
    3006,0024 3006,00C2 300A,0013
  `);

  // Read as sequences in implicit-VR files, where nothing else says so. Any other
  // element whose value opens with an Item is walked as a sequence as well.
  const SQ_TAGS = tagSet(`
    0008,0096 0008,1032 0008,1049 0008,1052 0008,1062 0008,1072 0008,1084 0008,1110
    0008,1111 0008,1115 0008,1120 0008,1140 0008,2112 0008,2218 0008,2228 0010,1002
    0018,9006 0018,9042 0028,0BA0 0032,1064 0040,0260 0040,0275 0054,0016 0054,0220
    5200,9229 5200,9230
  `);

  // Overlay groups (6000 to 601E, even) and the old curve groups (5000 to 501E): drawn
  // into the file by people and programs, they may carry names and dates; the whole group
  // goes, since half an overlay is invalid.
  const isOverlayGroup = (group) => ((group >= 0x6000 && group <= 0x601e) || (group >= 0x5000 && group <= 0x501e)) &&
    (group & 1) === 0;

  ex.TAGS = { DROP, EMPTY, DATES, AGE_SEX, UIDS, SQ_TAGS, isOverlayGroup, tagSet };
})(globalThis.OrvelExport ??= {});

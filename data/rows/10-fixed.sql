-- The fixed rows of Master.dat: every row the program expects to find, with
-- its keys and structural columns. Catalogue texts (setting rows, message and
-- group names, sample texts) come from later row files, which update these.

-- Message channels 1-96: category and answer-mode membership by range.
WITH RECURSIVE ch(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM ch WHERE n < 96)
INSERT INTO tblMessage (fldCh, fldType, fldUse, fldAnsTrans, fldAnsTree, fldTreeAnsOnly,
                        fldTransOnly, fldAnsOnly, fldOperation)
SELECT n,
       CASE WHEN n BETWEEN 1 AND 9 THEN 1
            WHEN n = 10 THEN 2
            WHEN n BETWEEN 11 AND 15 THEN 3
            WHEN n = 20 THEN 4
            WHEN n BETWEEN 21 AND 29 THEN 5
            WHEN n BETWEEN 31 AND 60 THEN 6
            WHEN n BETWEEN 61 AND 69 THEN 7
            WHEN n BETWEEN 71 AND 79 THEN 8
            WHEN n BETWEEN 81 AND 89 THEN 9
            WHEN n IN (93, 94) THEN 10
            WHEN n IN (95, 96) THEN 11
            ELSE 0 END,
       n <= 10,
       n <= 15 OR n BETWEEN 61 AND 79,
       n <= 10 OR n = 20 OR n BETWEEN 21 AND 29 OR n BETWEEN 31 AND 69 OR n BETWEEN 71 AND 79,
       n <= 10 OR n = 20 OR n BETWEEN 21 AND 29 OR n BETWEEN 31 AND 60,
       n BETWEEN 71 AND 77,
       n <= 10 OR n BETWEEN 81 AND 89,
       n IN (93, 94)
FROM ch;

-- Transfer groups.
INSERT INTO tblGroup (fldGroupNo, fldGroupName)
SELECT n, 'Ａ' || char(0xFF10 + n) FROM (SELECT 1 AS n UNION ALL SELECT 2 UNION ALL SELECT 3
                                         UNION ALL SELECT 4 UNION ALL SELECT 5);
INSERT INTO tblGroup (fldGroupNo, fldGroupName) VALUES (50, '工事試験');
INSERT INTO tblGroup (fldGroupNo, fldGroupName) VALUES (100, '総合案内');
WITH RECURSIVE g(n) AS (SELECT 101 UNION ALL SELECT n + 1 FROM g WHERE n < 199)
INSERT INTO tblGroup (fldGroupNo, fldGroupName)
SELECT n, CASE WHEN n < 110 THEN '案内' || char(0xFF10 + n - 100)
               ELSE '案内' || char(0xFF10 + (n - 100) / 10) || '－' || char(0xFF10 + n % 10) END
FROM g WHERE n < 110 OR n % 10 <> 0;

-- Destinations: row 0 is "disconnect"; every other row starts empty.
INSERT INTO tblTelephone (fldTelNo, fldName, fldTelType) VALUES (0, '切断', 21);
WITH RECURSIVE t(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM t WHERE n < 50)
INSERT INTO tblTelephone (fldTelNo, fldName) SELECT n, '転送先' || n FROM t;
WITH RECURSIVE t(n) AS (SELECT 101 UNION ALL SELECT n + 1 FROM t WHERE n < 105)
INSERT INTO tblTelephone (fldTelNo, fldName) SELECT n, '転送専用' || (n - 100) FROM t;
INSERT INTO tblTelephone (fldTelNo, fldName) VALUES (201, '工事試験転送先1'), (202, '工事試験転送先2');

-- Day patterns: 0 stop, 1-7 Sunday to Saturday, 8 holiday, 9-30 A-V.
INSERT INTO tblDayPattern (fldNo, fldName) VALUES
    (0, '停止'),
    (1, '日曜日スケジュール'), (2, '月曜日スケジュール'), (3, '火曜日スケジュール'),
    (4, '水曜日スケジュール'), (5, '木曜日スケジュール'), (6, '金曜日スケジュール'),
    (7, '土曜日スケジュール'), (8, '祝日スケジュール');
WITH RECURSIVE p(n) AS (SELECT 9 UNION ALL SELECT n + 1 FROM p WHERE n < 30)
INSERT INTO tblDayPattern (fldNo, fldName) SELECT n, '特定日スケジュール ' || char(0xFF21 + n - 9) FROM p;

-- Weekly base, 1 = Sunday.
WITH RECURSIVE w(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM w WHERE n < 7)
INSERT INTO tblBase (fldWeek, fldPattern) SELECT n, 0 FROM w;

-- Holidays: the holding row, the national-holiday rule and today's national
-- holidays. Day codes: 1-31 fixed day, 35 equinox, 36 national-holiday rule,
-- 10 x (n + 3) + weekday the n-th weekday (1 = Sunday).
INSERT INTO tblSyukujitu (fldMonth, fldDay, fldName, fldComment, fldSyukujitu, fldMonday) VALUES
    (0, 0, '', '登録値保持用', 8, 8),
    (0, 36, '国民の休日', '', 8, 8),
    (1, 1, '元日', '', 8, 8),
    (1, 52, '成人の日', '', 8, 8),
    (2, 11, '建国記念の日', '', 8, 8),
    (2, 23, '天皇誕生日', '', 8, 8),
    (3, 35, '春分の日', '', 8, 8),
    (4, 29, '昭和の日', '', 8, 8),
    (5, 3, '憲法記念日', '', 8, 8),
    (5, 4, 'みどりの日', '', 8, 8),
    (5, 5, 'こどもの日', '', 8, 8),
    (7, 62, '海の日', '', 8, 8),
    (8, 11, '山の日', '', 8, 8),
    (9, 62, '敬老の日', '', 8, 8),
    (9, 35, '秋分の日', '', 8, 8),
    (10, 52, 'スポーツの日', '', 8, 8),
    (11, 3, '文化の日', '', 8, 8),
    (11, 23, '勤労感謝の日', '', 8, 8);

-- Card information rows of the card screen. fldType picks where a row shows:
-- 0 labels, 1 line settings, 2 registered data, 3 schedule, 4 message
-- channel, 5 statistics start, 6 statistics counter, 10 installation test,
-- 20 program image.
INSERT INTO tblCard (fldNo, fldType, fldKind, fldItem) VALUES
    (1, 1, '回線設定', '書込日時'),
    (2, 1, '', '応答回線１'),
    (3, 1, '', '応答回線２'),
    (4, 1, '', '転送回線'),
    (5, 2, '登録データ', '書込日時'),
    (6, 2, '', '応答後転送'),
    (7, 2, '', 'ツリー応答'),
    (8, 2, '', '無条件転送'),
    (9, 2, '', '応答専用'),
    (10, 3, 'スケジュール', '登録期間'),
    (11, 3, '', '曜日スケジュール'),
    (12, 3, '', '祝日スケジュール'),
    (13, 3, '', '特定日スケジュール'),
    (14, 5, '集計データ', '集計開始日時'),
    (15, 6, '転送件数', '回線１'),
    (16, 6, '', '回線２'),
    (17, 6, '', '合計'),
    (18, 6, '応答専用件数', '回線１'),
    (19, 6, '', '回線２'),
    (20, 6, '', '合計'),
    (21, 6, '着信件数', '回線１'),
    (22, 6, '', '回線２'),
    (23, 6, '', '合計'),
    (24, 10, '工事試験', '転送先１'),
    (25, 10, '', '転送先２'),
    (26, 10, '', 'メッセージ93ch'),
    (27, 10, '', 'メッセージ94ch'),
    (28, 10, '', '書込日時'),
    (29, 20, 'ファームウェア', 'プログラム'),
    (51, 0, '', 'カード名'),
    (52, 0, '', 'ファームウェア'),
    (53, 0, '', '登録データ'),
    (54, 0, '', '録音残時間'),
    (55, 0, '', '種類'),
    (56, 0, '', 'カードID'),
    (57, 0, '', '総録音時間'),
    (58, 0, '', 'ブロックサイズ');
WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 96)
INSERT INTO tblCard (fldNo, fldType) SELECT 100 + n, 4 FROM c;

-- Program options. The debug switch and the typed debug code are options
-- too: an empty value turns them off.
INSERT INTO tblOption (fldOptionItem, fldOptionValue) VALUES
    ('ソフト名', 'MK-586ENLﾃﾞｰﾀ入力ｿﾌﾄ'),
    ('バージョン', '099'),
    ('初期モード', '0'),
    ('最後に開いたファイル', ''),
    ('割り付けメッセージも書き込む', '1'),
    ('印刷の左余白', '25'),
    ('印刷の右余白', '15'),
    ('印刷の上余白', '15'),
    ('印刷の下余白', '15'),
    ('印刷の罫線幅', '4'),
    ('用紙幅', '210'),
    ('用紙高さ', '297'),
    ('用紙サイズ', '9'),
    ('デバッグ起動スイッチ', '/ovbjnwa-iedxs'),
    ('デバッグ入力コード', 'TBJLWFP-Qniuy');

-- Message channels 1-96: category, catalogue heading and name, sample text
-- and sample sound file of every channel, and the membership flags that tie
-- a channel to the flow charts of the answer modes.
--
-- Categories: 1 common spoken messages 1-9; 2 the hold tone 10 (a tone, not
-- a text, played while a destination rings); 3 pattern guidance
-- 11-15; 4-6 tree guidance 20, 21-29, 31-60; 7 call guidance 61-69 (played
-- to the caller while the destination rings); 8 arrival guidance 71-79
-- (played to the destination when it answers); 9 answer-only messages 81-89;
-- 10 installation test 93-94; 11 the unit's own channels 95 (reserved) and
-- 96 (program area); 0 unused.
-- Range names end in the suffix the chart captions cut (one character for
-- 11-15, 61-89, two for 21-29 and 31-60), so "パターンＡ１" shows as the range
-- caption "11-15ch パターンＡ".

UPDATE tblMessage SET fldType = 0, fldKind = '', fldName = '未使用', fldComment = '', fldFileName = '',
    fldUse = 0, fldAnsTrans = 0, fldAnsTree = 0, fldTreeAnsOnly = 0, fldTransOnly = 0,
    fldAnsOnly = 0, fldOperation = 0;

UPDATE tblMessage SET fldType = 1 WHERE fldCh BETWEEN 1 AND 9;
UPDATE tblMessage SET fldType = 2 WHERE fldCh = 10;
UPDATE tblMessage SET fldType = 3 WHERE fldCh BETWEEN 11 AND 15;
UPDATE tblMessage SET fldType = 4 WHERE fldCh = 20;
UPDATE tblMessage SET fldType = 5 WHERE fldCh BETWEEN 21 AND 29;
UPDATE tblMessage SET fldType = 6 WHERE fldCh BETWEEN 31 AND 60;
UPDATE tblMessage SET fldType = 7 WHERE fldCh BETWEEN 61 AND 69;
UPDATE tblMessage SET fldType = 8 WHERE fldCh BETWEEN 71 AND 79;
UPDATE tblMessage SET fldType = 9 WHERE fldCh BETWEEN 81 AND 89;
UPDATE tblMessage SET fldType = 10 WHERE fldCh IN (93, 94);
UPDATE tblMessage SET fldType = 11, fldName = '予備', fldKind = '装置用' WHERE fldCh = 95;
UPDATE tblMessage SET fldType = 11, fldName = 'プログラム' WHERE fldCh = 96;

-- Selection transfer: the common messages, the pattern guidance, call and
-- arrival guidance.
UPDATE tblMessage SET fldAnsTrans = 1 WHERE fldCh BETWEEN 1 AND 15 OR fldCh BETWEEN 61 AND 79;
-- Tree: as selection transfer, but the tree's own guidance 20-60 replaces
-- the selection guidance (3) and the pattern guidance.
UPDATE tblMessage SET fldAnsTree = 1
    WHERE fldCh IN (1, 2, 4, 5, 6, 7, 8, 9, 10) OR fldCh BETWEEN 20 AND 29 OR fldCh BETWEEN 31 AND 79;
-- Tree with every group answering only: no transfer, so only the greeting,
-- the guidance levels, the repeat and end of the selection and the closing.
UPDATE tblMessage SET fldTreeAnsOnly = 1
    WHERE fldCh IN (1, 2, 6, 7, 20) OR fldCh BETWEEN 21 AND 29 OR fldCh BETWEEN 31 AND 60;
-- Transfer-only plays nothing to the caller; the destination hears the
-- arrival guidance chosen for its number.
UPDATE tblMessage SET fldTransOnly = 1 WHERE fldCh BETWEEN 71 AND 79;
-- Answer-only: the chart has boxes for the greeting and the closing besides
-- the answer-only messages themselves.
UPDATE tblMessage SET fldAnsOnly = 1 WHERE fldCh IN (1, 2) OR fldCh BETWEEN 81 AND 89;
UPDATE tblMessage SET fldOperation = 1 WHERE fldCh IN (93, 94);

-- A new file uses every common message and the first answer-only message;
-- the other categories' use follows from the groups.
UPDATE tblMessage SET fldUse = 1 WHERE fldCh BETWEEN 1 AND 10 OR fldCh = 81;

-- Names, headings (a heading starts a block in the lists) and samples.
WITH sample(ch, kind, name, text) AS (VALUES
    (1, '共通', '挨拶', 'お電話ありがとうございます。こちらは自動応答サービスです。'),
    (2, '', '終了案内', 'お電話ありがとうございました。失礼いたします。'),
    (3, '', '選択案内', 'ご用件の番号をダイヤルしてください。'),
    (4, '', '転送先不応答', 'ただいま担当者が電話に出られません。恐れ入りますが、しばらくたってからおかけ直しください。'),
    (5, '', '転送先話中', 'ただいま担当者は話し中です。恐れ入りますが、しばらくたってからおかけ直しください。'),
    (6, '', '選択繰返', 'ダイヤルが確認できませんでした。もう一度ご案内いたします。'),
    (7, '', '選択終了', 'ダイヤルが確認できませんでしたので、電話をお切りします。'),
    (8, '', '転送繰返', 'おつなぎできませんでした。もう一度ご用件の番号をお選びください。'),
    (9, '', '転送終了', 'おつなぎできませんでしたので、電話をお切りします。'),
    (10, '', '保留音', '（保留音）'),
    (11, '選択転送', 'パターンＡ１', '営業のご用件は１を、技術のご用件は２を、その他のご用件は３をダイヤルしてください。'),
    (12, '', 'パターンＡ２', 'ただいま昼休み中です。お急ぎのご用件は１を、その他のご用件は２をダイヤルしてください。'),
    (13, '', 'パターンＡ３', '本日の営業は終了いたしました。お急ぎのご用件は１をダイヤルしてください。'),
    (14, '', 'パターンＡ４', 'ただいま休業中です。緊急のご用件は１をダイヤルしてください。'),
    (15, '', 'パターンＡ５', 'ご用件の番号をダイヤルしてください。'),
    (20, 'ツリー転送', 'ツリー案内１', '営業のご用件は１を、技術のご用件は２を、その他のご用件は３をダイヤルしてください。'),
    (21, 'ツリー案内２', 'ツリー案内２-1', '営業のご用件ですね。新規のお取引は１を、お取引中のお客様は２をダイヤルしてください。'),
    (22, '', 'ツリー案内２-2', '技術のご用件ですね。製品のお問い合わせは１を、修理のご依頼は２をダイヤルしてください。'),
    (23, '', 'ツリー案内２-3', 'ご用件の番号をダイヤルしてください。'),
    (24, '', 'ツリー案内２-4', 'ご用件の番号をダイヤルしてください。'),
    (25, '', 'ツリー案内２-5', 'ご用件の番号をダイヤルしてください。'),
    (26, '', 'ツリー案内２-6', 'ご用件の番号をダイヤルしてください。'),
    (27, '', 'ツリー案内２-7', 'ご用件の番号をダイヤルしてください。'),
    (28, '', 'ツリー案内２-8', 'ご用件の番号をダイヤルしてください。'),
    (29, '', 'ツリー案内２-9', 'ご用件の番号をダイヤルしてください。'),
    (31, 'ツリー案内３', 'ツリー案内３01', '新規のお取引ですね。担当者におつなぎしますので、１をダイヤルしてください。'),
    (32, '', 'ツリー案内３02', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (33, '', 'ツリー案内３03', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (34, '', 'ツリー案内３04', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (35, '', 'ツリー案内３05', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (36, '', 'ツリー案内３06', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (37, '', 'ツリー案内３07', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (38, '', 'ツリー案内３08', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (39, '', 'ツリー案内３09', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (40, '', 'ツリー案内３10', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (41, '', 'ツリー案内３11', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (42, '', 'ツリー案内３12', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (43, '', 'ツリー案内３13', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (44, '', 'ツリー案内３14', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (45, '', 'ツリー案内３15', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (46, '', 'ツリー案内３16', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (47, '', 'ツリー案内３17', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (48, '', 'ツリー案内３18', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (49, '', 'ツリー案内３19', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (50, '', 'ツリー案内３20', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (51, '', 'ツリー案内３21', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (52, '', 'ツリー案内３22', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (53, '', 'ツリー案内３23', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (54, '', 'ツリー案内３24', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (55, '', 'ツリー案内３25', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (56, '', 'ツリー案内３26', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (57, '', 'ツリー案内３27', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (58, '', 'ツリー案内３28', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (59, '', 'ツリー案内３29', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (60, '', 'ツリー案内３30', '担当者におつなぎします。ご用件の番号をダイヤルしてください。'),
    (61, '呼出案内', '呼出案内１', '担当者をお呼びしております。そのままお待ちください。'),
    (62, '', '呼出案内２', '担当者をお呼びしております。そのままお待ちください。'),
    (63, '', '呼出案内３', '担当者をお呼びしております。そのままお待ちください。'),
    (64, '', '呼出案内４', '担当者をお呼びしております。そのままお待ちください。'),
    (65, '', '呼出案内５', '担当者をお呼びしております。そのままお待ちください。'),
    (66, '', '呼出案内６', '担当者をお呼びしております。そのままお待ちください。'),
    (67, '', '呼出案内７', '担当者をお呼びしております。そのままお待ちください。'),
    (68, '', '呼出案内８', '誤ったダイヤルのため、受付におつなぎします。そのままお待ちください。'),
    (69, '', '呼出案内９', '受付におつなぎします。そのままお待ちください。'),
    (71, '着信案内', '着信案内１', '自動応答からのお電話です。おつなぎします。'),
    (72, '', '着信案内２', '自動応答からのお電話です。おつなぎします。'),
    (73, '', '着信案内３', '自動応答からのお電話です。おつなぎします。'),
    (74, '', '着信案内４', '自動応答からのお電話です。おつなぎします。'),
    (75, '', '着信案内５', '自動応答からのお電話です。おつなぎします。'),
    (76, '', '着信案内６', '自動応答からのお電話です。おつなぎします。'),
    (77, '', '着信案内７', '自動応答からのお電話です。おつなぎします。'),
    (78, '', '着信案内８', '自動応答からのお電話です。番号の選択がありませんでした。'),
    (79, '', '着信案内９', '自動応答からのお電話です。ダイヤルの入力がありませんでした。'),
    (81, '応答専用', '応答専用１', '本日の営業は終了いたしました。営業時間は平日の午前９時から午後５時までです。'),
    (82, '', '応答専用２', 'ただいま休業中です。営業開始は翌営業日の午前９時からです。'),
    (83, '', '応答専用３', 'ただいま昼休み中です。午後１時以降におかけ直しください。'),
    (84, '', '応答専用４', 'ただいま電話に出ることができません。'),
    (85, '', '応答専用５', 'ただいま電話に出ることができません。'),
    (86, '', '応答専用６', 'ただいま電話に出ることができません。'),
    (87, '', '応答専用７', 'ただいま電話に出ることができません。'),
    (88, '', '応答専用８', 'ただいま電話に出ることができません。'),
    (89, '', '応答専用９', 'ただいま電話に出ることができません。恐れ入りますが、しばらくたってからおかけ直しください。'),
    (93, '工事試験', '応答', '工事試験です。１または２をダイヤルしてください。'),
    (94, '', '着信案内', '工事試験の着信です。'))
UPDATE tblMessage
   SET fldKind = sample.kind, fldName = sample.name, fldComment = sample.text,
       fldFileName = '[SamplePath]\MSG_' || printf('%02d', sample.ch) || '.wav'
  FROM sample
 WHERE tblMessage.fldCh = sample.ch;
